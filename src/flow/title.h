#pragma once
// The title: the maker's letters KMR drawn stroke by stroke on a framed panel
// and filled, then the game's name and a notice on a second panel.

#include "flow/game.h"

namespace orvane {
struct Platform;

// Fills the six outline tables from the built-in data.
void load_title_outlines(TitleOutlines& title);
// Needs a graphics mode selected and the loop speed measured; ends with the
// screen cleared.
void show_title_screen(Platform& pc, const Game& game);

// The notice line under the game's name.
inline constexpr const char* title_notice = "Arrows steer, ESC ends a run";

}  // namespace orvane
