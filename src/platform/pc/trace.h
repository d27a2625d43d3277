#pragma once
// The runner's trace: one JSON object a line, an "event" and its fields.
// Reals are written with 9 significant digits, so each reads back as the same
// 32-bit value. A trace without a sink writes nothing and costs nothing.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace orvane {

class Trace {
 public:
  // Lines go to `sink` (not owned); nullptr switches the trace off.
  void set_sink(std::FILE* sink) { sink_ = sink; }
  bool enabled() const { return sink_ != nullptr; }

  class Line {
   public:
    Line(std::FILE* sink, std::string_view event);
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    ~Line();  // writes the line
    Line& field(std::string_view name, int value);
    Line& field(std::string_view name, float value);
    Line& field(std::string_view name, double value) = delete;  // say which width
    Line& field(std::string_view name, std::string_view value);
    Line& field(std::string_view name, std::initializer_list<float> values);

   private:
    std::FILE* sink_;
    std::string text_;
  };

  Line event(std::string_view name) { return Line(sink_, name); }

 private:
  std::FILE* sink_ = nullptr;
};

// 9 significant digits, the shortest text that names a 32-bit real exactly.
std::string trace_real(float value);

}  // namespace orvane
