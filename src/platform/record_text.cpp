#include "platform/record_text.h"

#include <cmath>
#include <optional>
#include <string>

#include "platform/fixed_width.h"
#include "platform/number_text.h"

namespace orvane {

namespace {

constexpr char kCtrlZ = 0x1A;

void skip_blanks(FieldReader& r) {
  while (r.position < r.data.size() && r.data[r.position] == ' ') ++r.position;
}

// A line ends with CR LF; a lone LF (a file edited on today's machines) or a
// lone CR ends it as well.
constexpr const char* kNameEnds = ",\r\n";
constexpr const char* kNumberEnds = " ,\r\n";

// After a field: its blanks, then one comma or one line end.
void end_field(FieldReader& r) {
  skip_blanks(r);
  if (r.position >= r.data.size()) return;
  const char c = r.data[r.position];
  if (c == ',' || c == '\n') {
    ++r.position;
  } else if (c == '\r') {
    ++r.position;
    if (r.position < r.data.size() && r.data[r.position] == '\n') ++r.position;
  }
}

// The start of a field: blanks skipped, and the data must not end here.
ReadFailure start_field(FieldReader& r) {
  skip_blanks(r);
  if (r.position >= r.data.size()) {
    return {"Input past end of file", "the data ends before the next field"};
  }
  return {};
}

ReadFailure number_field(FieldReader& r, std::string& text) {
  ReadFailure failure = start_field(r);
  if (failure.failed()) return failure;
  size_t stop = r.data.find_first_of(kNumberEnds, r.position);
  if (stop == std::string_view::npos) stop = r.data.size();
  text = r.data.substr(r.position, stop - r.position);
  r.position = stop;
  end_field(r);
  return {};
}

}  // namespace

std::string_view file_data(std::string_view bytes) {
  // Some editors end a text file with Ctrl-Z: the data ends there.
  return bytes.substr(0, bytes.find(kCtrlZ));
}

ReadFailure read_text_field(FieldReader& r, std::string& text, int width) {
  ReadFailure failure = start_field(r);
  if (failure.failed()) return failure;
  std::string value;
  if (r.data[r.position] == '"') {
    // A quoted name holds everything up to the next quote, commas and line
    // ends included.
    const size_t open = r.position + 1;
    size_t close = r.data.find('"', open);
    if (close == std::string_view::npos) close = r.data.size();
    value = r.data.substr(open, close - open);
    r.position = close < r.data.size() ? close + 1 : close;
  } else {
    size_t stop = r.data.find_first_of(kNameEnds, r.position);
    if (stop == std::string_view::npos) stop = r.data.size();
    value = r.data.substr(r.position, stop - r.position);
    r.position = stop;
    value.erase(value.find_last_not_of(' ') + 1);
  }
  end_field(r);
  text = fixed_width(value, width);
  return {};
}

ReadFailure read_integer_field(FieldReader& r, int16_t& integer) {
  std::string text;
  ReadFailure failure = number_field(r, text);
  if (failure.failed()) return failure;
  const std::optional<int16_t> value = count_value(text);
  if (!value) return {"Overflow", "the count \"" + text + "\" lies outside -32768 to 32767"};
  integer = *value;
  return {};
}

ReadFailure read_real_field(FieldReader& r, float& real) {
  std::string text;
  ReadFailure failure = number_field(r, text);
  if (failure.failed()) return failure;
  const float value = real_value(text);
  if (std::isinf(value)) {
    return {"Overflow", "the number \"" + text + "\" lies beyond a 32-bit real"};
  }
  real = value;
  return {};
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
