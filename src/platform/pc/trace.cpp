/*
 * Builds a trace record as one JSON object in memory and hands it to the sink in a single write
 * when the record's Line object is destroyed. The constructor opens the object with its event,
 * chained field calls append a comma, a name and a value, and the destructor closes it. With a
 * null sink each of these steps returns early, so no text is built.
 */
#include "platform/pc/trace.h"

#include <charconv>
#include <cstdio>

namespace orvane {

namespace {

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Control bytes, and the PC's bytes above 127 read as Latin-1, so the
        // line stays valid UTF-8 whatever the game printed.
        if (byte < 0x20 || byte >= 0x80) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

}  // namespace

std::string trace_real(float value) {
  char text[32];
  const std::to_chars_result written = std::to_chars(
      text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 9);
  // to_chars writes no terminating NUL, so written.ptr marks the end. It also ignores the locale,
  // which keeps the decimal separator a point as JSON requires: 0.1f gives 0.100000001.
  return std::string(text, written.ptr);
}

Trace::Line::Line(std::FILE* sink, std::string_view event) : sink_(sink) {
  if (sink_ == nullptr) return;
  text_ = "{\"event\":";
  append_json_string(text_, event);
}

Trace::Line::~Line() {
  if (sink_ == nullptr) return;
  text_ += "}\n";
  std::fwrite(text_.data(), 1, text_.size(), sink_);
  // Flushing here hands the line on at once, so it is not lost in the stream's buffer if the
  // program stops abruptly later.
  std::fflush(sink_);
}

Trace::Line& Trace::Line::field(std::string_view name, int value) {
  if (sink_ == nullptr) return *this;
  // The event already stands first in the object, so the comma needs no check.
  text_.push_back(',');
  append_json_string(text_, name);
  text_.push_back(':');
  text_ += std::to_string(value);
  return *this;
}

Trace::Line& Trace::Line::field(std::string_view name, float value) {
  if (sink_ == nullptr) return *this;
  text_.push_back(',');
  append_json_string(text_, name);
  text_.push_back(':');
  text_ += trace_real(value);
  return *this;
}

Trace::Line& Trace::Line::field(std::string_view name, std::string_view value) {
  if (sink_ == nullptr) return *this;
  text_.push_back(',');
  append_json_string(text_, name);
  text_.push_back(':');
  append_json_string(text_, value);
  return *this;
}

Trace::Line& Trace::Line::field(std::string_view name, std::initializer_list<float> values) {
  if (sink_ == nullptr) return *this;
  text_.push_back(',');
  append_json_string(text_, name);
  text_ += ":[";
  bool first = true;
  for (float v : values) {
    if (!first) text_.push_back(',');
    first = false;
    text_ += trace_real(v);
  }
  text_.push_back(']');
  return *this;
}

}  // namespace orvane
