#pragma once
// SDL's keyboard as the game's: SDL's scancodes, keycodes and modifiers
// turned into the game's keys (platform/input/keys.h) at the window's edge,
// so that the key map, the repeat and the controllers never see SDL.

#include <SDL_keyboard.h>

#include <cstdint>
#include <span>

#include "platform/input/keys.h"

namespace orvane {

struct WindowKey {
  SDL_Scancode scancode;
  Key key;
};

// Every SDL scancode the game knows, with its key.
std::span<const WindowKey> window_keys();

// The key of an SDL scancode; Key::unknown for one the game does not know
// (the key map lets such a key type what the desktop says it types).
Key window_key(SDL_Scancode scancode);
// SDL's modifiers (KMOD_*) as the game's (modifier::*).
uint16_t window_modifiers(uint16_t sdl_modifiers);
// The letter 'a' to 'z' the layout puts on a key, or 0.
char window_layout_letter(SDL_Keycode keycode);

}  // namespace orvane
