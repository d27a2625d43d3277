#pragma once
// Sequential text files, one open at a time, in the score file's format: each
// record a line of fields separated by commas and ended by CR LF.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/numbers.h"
#include "platform/record_text.h"

namespace orvane {

struct Platform;

enum class FileMode {
  input,   // the file must exist
  output,  // created or emptied
  append,  // created when missing, written at its end
};

void open_file(Platform& pc, std::string_view name, FileMode mode);
void close_file(Platform& pc);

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

// The program ends: an input file is let go, and a save still in progress is
// abandoned, so the file it was to replace stays as it was.
void settle_open_file(Platform& pc);

}  // namespace orvane
