#pragma once
// Runs orvane-headless in the current directory with a key script, and reads
// back what it left: exit status, trace lines, the text grid.

#include <sys/wait.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace orvane::testing {

struct RunResult {
  int status = -1;
  std::vector<std::string> trace;  // one JSON object a line
  std::string text;                // the final text grid
  std::string err;                 // standard error
  std::string out;                 // standard output
};

// `args` are passed to the runner as they stand (they must not need quoting).
inline RunResult run_headless(const std::string& script, const std::string& args = "") {
  write_file("session.keys", script);
  const std::string command = std::string("'") + ORVANE_HEADLESS +
                              "' --keys session.keys --trace session.trace --text session.txt " +
                              args + " >session.out 2>session.err";
  const int raw = std::system(command.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  std::istringstream lines(read_file("session.trace"));
  for (std::string line; std::getline(lines, line);) r.trace.push_back(line);
  r.text = read_file("session.txt");
  r.err = read_file("session.err");
  r.out = read_file("session.out");
  return r;
}

// The value text of a field of one trace line: a number, a quoted string with
// its quotes, or an array with its brackets.
inline std::string trace_field(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  size_t at = line.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  size_t end = at;
  if (line[at] == '[') {
    end = line.find(']', at) + 1;
  } else if (line[at] == '"') {
    end = line.find('"', at + 1) + 1;
  } else {
    end = line.find_first_of(",}", at);
  }
  return line.substr(at, end - at);
}

inline std::string trace_event(const std::string& line) {
  const std::string quoted = trace_field(line, "event");
  return quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : quoted;
}

// A real of the trace as the runner wrote it, read without the locale.
inline float real_of(std::string_view text) {
  float value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

inline float trace_real(const std::string& line, const std::string& name) {
  return real_of(trace_field(line, name));
}

inline std::vector<float> trace_reals(const std::string& line, const std::string& name) {
  std::string list = trace_field(line, name);
  std::vector<float> values;
  if (list.size() < 2) return values;
  std::istringstream in(list.substr(1, list.size() - 2));
  for (std::string item; std::getline(in, item, ',');) values.push_back(real_of(item));
  return values;
}

// The events of a trace in order, without their fields.
inline std::vector<std::string> trace_events(const RunResult& r) {
  std::vector<std::string> events;
  for (const std::string& line : r.trace) events.push_back(trace_event(line));
  return events;
}

}  // namespace orvane::testing
