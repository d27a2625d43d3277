#pragma once
// Sequential text files, one open at a time, in the score file's format: each
// record a line of fields separated by commas and ended by CR LF.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/pc/numbers.h"
#include "platform/pc/record_text.h"

namespace orvane {

struct Platform;

enum class FileMode {
  input,   // the file must exist
  output,  // created or emptied
  append,  // created when missing, written at its end
};

// A name that is a symbolic link is followed only when the link belongs to
// the player or to the administrator: a link that someone else planted stops
// the program before anything is read or written through it.
void open_file(Platform& pc, std::string_view name, FileMode mode);
void close_file(Platform& pc);

// Holds the file for a read-modify-write: an exclusive advisory lock on the
// file itself, which every game takes before it loads the file to change it
// and keeps until its save is in place. A save that renames a new file over
// the old one leaves a waiting game holding the old file: it sees that the
// name no longer names what it locked, and locks the new file instead. Where
// the file system keeps no such locks, a lock file beside the table
// ("ORVSA$4.DAT.lock") stands in; where not even that can be made, the save
// goes on and the screen says it is not protected. A game that waits longer
// than a moment says so on the screen, and Esc then offers to give the save
// up: false when the player did ("The score was not saved"), and nothing is
// held. Every wait goes through the device.
bool lock_file(Platform& pc, std::string_view name);
void unlock_file(Platform& pc);

// What a game waiting for another's save shows, on a line of its own; what
// Esc asks there, and what giving up the save says.
inline constexpr std::string_view waiting_for_save_text = "Waiting for another game to save scores";
inline constexpr std::string_view give_up_save_text = "Give up saving the scores (Y/N)";
inline constexpr std::string_view score_not_saved_text = "The score was not saved";
// What a save says where the table cannot be locked at all.
inline constexpr std::string_view unprotected_save_text = "This save is not protected by a lock";
// The lock file beside the table, where the file system keeps no locks.
inline constexpr std::string_view lock_beside_suffix = ".lock";

// Whether a file name is that of a save's temporary beside `target_name`
// ("ORVSA$4.DAT.k3Jd9Q.new"): only those of the player's are ever removed.
bool is_save_temporary(std::string_view file_name, std::string_view target_name);

// Opening for input reads the start of the file (all that a table the game
// wrote can hold) while no save is written over it in place, so a load sees
// the old table or the new one, whole.

// True when the open input file holds no further data; a byte 0x1A (Ctrl-Z)
// ends the data.
Flag at_end_of_file(Platform& pc);

// The next field of the open input file, by the kind of its destination:
// a text is cut or blank-padded to `width` characters (30 for names).
void read_field(Platform& pc, std::string& text, int width = 30);
void read_field(Platform& pc, int16_t& integer);
void read_field(Platform& pc, float& real);

// One line on the open output file: the fields separated by commas, then
// bytes 13 and 10.
void write_record(Platform& pc, std::initializer_list<RecordField> fields);

// The program ends: an input file is let go, a save still in progress is
// abandoned, so the file it was to replace stays as it was, and the lock goes.
void settle_open_file(Platform& pc);

}  // namespace orvane
