/*
 * Reads a record's fields from bytes in memory and builds the line that holds such fields. Each
 * read wraps the caller's FieldReader in a MemorySource and hands it to the shared reading rules,
 * which move the reader's own position, so successive calls take successive fields.
 */
#include "platform/pc/record_text.h"

#include <string>

#include "platform/pc/number_text.h"
#include "platform/pc/record_reading.h"

namespace orvane {

namespace {

// The file's bytes in memory, as the reading rules take them.
struct MemorySource {
  FieldReader& r;
  std::string_view chunk() const {
    if (r.position >= r.data.size()) return {};
    return r.data.substr(r.position, reading::read_window);
  }
  void advance(size_t n) { r.position += n; }
};

}  // namespace

// Without a Ctrl-Z, find gives npos and substr keeps all the bytes.
std::string_view file_data(std::string_view bytes) {
  // Some editors end a text file with Ctrl-Z: the data ends there.
  return bytes.substr(0, bytes.find(reading::ctrl_z));
}

ReadFailure read_text_field(FieldReader& reader, std::string& text, int width) {
  MemorySource s{reader};
  return reading::text_field(s, text, width);
}

ReadFailure read_integer_field(FieldReader& reader, int16_t& integer) {
  // A number out of range has already been passed over when its failure returns, so the next read
  // starts at the field after it.
  MemorySource s{reader};
  return reading::integer_field(s, integer);
}

ReadFailure read_real_field(FieldReader& reader, float& real) {
  MemorySource s{reader};
  return reading::real_field(s, real);
}

std::string record_line(std::initializer_list<RecordField> fields) {
  std::string line;
  for (const RecordField& field : fields) {
    if (!line.empty()) line += ',';
    switch (field.kind) {
      case RecordField::Kind::text:
        line += '"';
        line += field.text;
        line += '"';
        break;
      case RecordField::Kind::integer:
        line += integer_text(field.integer);
        break;
      case RecordField::Kind::real:
        line += real_text(field.real);
        break;
    }
  }
  line += "\r\n";
  return line;
}

}  // namespace orvane
