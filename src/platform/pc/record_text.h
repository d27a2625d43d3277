#pragma once
// The score file's record grammar over a file's bytes: each record a line of
// fields separated by commas and ended by CR LF; texts in double quotes,
// numbers as their number texts.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace orvane {

// One field of a record to write: a text (written in double quotes), an
// integer or a real (written as their number texts).
struct RecordField {
  enum class Kind { text, integer, real };
  Kind kind;
  std::string_view text{};
  int16_t integer = 0;
  float real = 0;

  RecordField(std::string_view t) : kind(Kind::text), text(t) {}
  RecordField(const char* t) : kind(Kind::text), text(t) {}
  RecordField(int16_t i) : kind(Kind::integer), integer(i) {}
  RecordField(float r) : kind(Kind::real), real(r) {}
};

// What read_field and write_record do, without a platform: a read that fails
// reports its failure instead of ending the program, so a damaged file can be
// taken apart (by the fuzzers and the stress tests) without stopping anything.

// The data that reading sees: the bytes before the first Ctrl-Z.
std::string_view file_data(std::string_view bytes);

// The platform reads the open file the same way, as it goes: a field of any
// length is passed over in bounded memory and time, keeping only what its
// value needs.
struct FieldReader {
  std::string_view data;  // file_data of the file's bytes
  size_t position = 0;    // the next byte to read
  bool at_end() const { return position >= data.size(); }
};

// Why a read failed: the system's text ("Input past end of file", "Overflow")
// and its cause, which quotes at most a short, escaped excerpt of the field.
// An empty text: the field was read.
struct ReadFailure {
  std::string text;
  std::string cause;
  bool failed() const { return !text.empty(); }
};

// The next field into its destination, which is left alone when the read fails.
ReadFailure read_text_field(FieldReader& reader, std::string& text, int width = 30);
ReadFailure read_integer_field(FieldReader& reader, int16_t& integer);
ReadFailure read_real_field(FieldReader& reader, float& real);

// The bytes of the line that write_record writes for these fields.
std::string record_line(std::initializer_list<RecordField> fields);

}  // namespace orvane
