#include "platform/formats/replay_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orvane {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";
constexpr uint32_t most_repeats = 1u << 30;
constexpr size_t most_score_bytes = 1u << 20;

bool is_call_letter(char c) {
  switch (c) {
    case 't':
    case 'c':
    case 'w':
    case 'i':
    case 'r':
    case 'n':
    case 'p':
    case 'l':
    case 'h':
      return true;
    default:
      return false;
  }
}

std::string hex_byte(uint8_t b) {
  return {hex_digits[b >> 4], hex_digits[b & 15]};
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// A whole decimal number from 0 to `most`.
std::optional<int64_t> count_of(std::string_view word, int64_t most) {
  int64_t value = 0;
  if (word.empty() || word.size() > 19) return std::nullopt;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || value > most) return std::nullopt;
  return value;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<PcKey> key_of(std::string_view word) {
  if (word.size() != 4) return std::nullopt;
  int digits[4];
  for (size_t i = 0; i < 4; ++i) {
    digits[i] = hex_value(word[i]);
    if (digits[i] < 0) return std::nullopt;
  }
  return PcKey{static_cast<uint8_t>(digits[0] * 16 + digits[1]),
               static_cast<uint8_t>(digits[2] * 16 + digits[3])};
}

std::string line_error(size_t line, std::string_view why) {
  return "line " + std::to_string(line) + ": " + std::string(why);
}

// The header, line by line; an error names the line.
struct HeaderReader {
  ReplayHeader& header;
  std::string error;

  bool magic(size_t n, std::string_view line) {
    const std::vector<std::string_view> w = words_of(line);
    if (w.size() != 2 || w[0] != replay_magic) {
      error = line_error(n, "not a replay (it does not begin with \"orvane-replay\")");
      return false;
    }
    if (w[1] != std::to_string(replay_format_version)) {
      error = line_error(n, "a replay of format " + std::string(w[1]) + "; this program plays " +
                                "format " + std::to_string(replay_format_version) + " only");
      return false;
    }
    return true;
  }

  bool program(size_t n, std::string_view line) {
    const std::vector<std::string_view> w = words_of(line);
    if (w.size() != 2 || w[0] != "program") return fail(n, "\"program VERSION\" expected");
    header.program_version = std::string(w[1]);
    return true;
  }

  bool adapter(size_t n, std::string_view line) {
    const std::vector<std::string_view> w = words_of(line);
    if (w.empty() || w[0] != "adapter") return fail(n, "\"adapter MODES\" expected");
    for (bool& offered : header.offers_mode) offered = false;
    header.offers_80_columns_in_mode_1 = false;
    for (size_t i = 1; i < w.size(); ++i) {
      bool known = false;
      for (size_t m = 0; m < display_modes.size(); ++m) {
        if (w[i] == std::to_string(display_modes[m].mode)) known = header.offers_mode[m] = true;
      }
      if (w[i] == "80") known = header.offers_80_columns_in_mode_1 = true;
      if (!known) return fail(n, "no such mode: " + std::string(w[i]));
    }
    return true;
  }

  bool device(size_t n, std::string_view line) {
    const std::vector<std::string_view> w = words_of(line);
    if (w.empty() || w[0] != "device") return fail(n, "\"device FLAGS\" expected");
    header.counting_takes_time = header.full_buffer_loses_keys = false;
    for (size_t i = 1; i < w.size(); ++i) {
      if (w[i] == "counting") {
        header.counting_takes_time = true;
      } else if (w[i] == "loses-keys") {
        header.full_buffer_loses_keys = true;
      } else {
        return fail(n, "no such device flag: " + std::string(w[i]));
      }
    }
    return true;
  }

  bool start(size_t n, std::string_view line) {
    const std::vector<std::string_view> w = words_of(line);
    if (w.size() != 2 || w[0] != "start") return fail(n, "\"start SECONDS\" expected");
    const std::string number(w[1]);
    char* end = nullptr;
    const double seconds = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !(seconds >= 0 && seconds < 86400)) {
      return fail(n, "the start is seconds of the day, 0 to below 86400: " + number);
    }
    header.start_time_of_day = seconds;
    return true;
  }

  bool scores(size_t n, std::string_view line) {
    const std::vector<std::string_view> w = words_of(line);
    if (w.size() == 2 && w[0] == "scores" && w[1] == "-") {
      header.scores.reset();
      return true;
    }
    const std::optional<int64_t> size =
        w.size() >= 2 && w[0] == "scores" ? count_of(w[1], most_score_bytes) : std::nullopt;
    if (!size || w.size() > 3) return fail(n, "\"scores SIZE HEX\" or \"scores -\" expected");
    const std::string_view hex = w.size() == 3 ? w[2] : std::string_view{};
    if (hex.size() != static_cast<size_t>(*size) * 2) {
      return fail(n, "the score table should have " + std::to_string(*size) + " bytes, has " +
                         std::to_string(hex.size() / 2));
    }
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
      const int hi = hex_value(hex[i]), lo = hex_value(hex[i + 1]);
      if (hi < 0 || lo < 0) return fail(n, "the score table's bytes are not hex");
      bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    header.scores = std::move(bytes);
    return true;
  }

  bool fail(size_t n, const std::string& why) {
    error = line_error(n, why);
    return false;
  }
};

// One line of the session into a record; an empty text when it was read.
std::string read_record(std::string_view line, ReplayRecord& r) {
  const std::vector<std::string_view> w = words_of(line);
  if (w.empty()) return "an empty line";
  std::string_view first = w[0];
  if (!is_call_letter(first[0])) return "no such call: " + std::string(first);
  r.call = static_cast<ReplayCall>(first[0]);
  size_t next = 1;
  if (first.size() > 1) return "no such call: " + std::string(first);
  if (r.call == ReplayCall::read_time) {
    const std::optional<int64_t> delta =
        w.size() > 1 ? count_of(w[1], longest_replay_us) : std::nullopt;
    if (!delta) return "a clock reading needs its microseconds since the one before";
    r.delta_us = *delta;
    next = 2;
  }
  if (next < w.size()) {
    const std::optional<int64_t> stamp =
        w[next][0] == '@' ? count_of(w[next].substr(1), longest_replay_us) : std::nullopt;
    if (!stamp) return "what a call brought begins with @ and its time: " + std::string(w[next]);
    r.stamp_us = *stamp;
    ++next;
  }
  for (; next < w.size(); ++next) {
    if (r.end_status) return "nothing comes after the end of a call's answer";
    if (w[next][0] == '!') {
      const std::optional<int64_t> status = count_of(w[next].substr(1), 255);
      if (!status) return "an end's status is 0 to 255: " + std::string(w[next]);
      r.end_status = static_cast<int>(*status);
    } else if (const std::optional<PcKey> key = key_of(w[next])) {
      r.keys.push_back(*key);
    } else {
      return "not a key: " + std::string(w[next]);
    }
  }
  if (r.stamp_us >= 0 && r.keys.empty() && !r.end_status) return "a time without keys or end";
  return "";
}

}  // namespace

int64_t replay_microseconds(double seconds) {
  if (!(seconds > 0)) return 0;
  const double us = std::nearbyint(seconds * 1e6);
  return us >= static_cast<double>(longest_replay_us) ? longest_replay_us
                                                      : static_cast<int64_t>(us);
}

double replay_seconds(int64_t microseconds) {
  return static_cast<double>(microseconds) / 1e6;
}

bool is_plain_picture_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name[0] == '.') return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (!plain) return false;
  }
  return true;
}

std::string replay_header_text(const ReplayHeader& h) {
  std::string text = std::string(replay_magic) + " " + std::to_string(replay_format_version) + "\n";
  text +=
      "program " + (h.program_version.empty() ? std::string("unknown") : h.program_version) + "\n";
  text += "adapter";
  for (size_t m = 0; m < display_modes.size(); ++m) {
    if (h.offers_mode[m]) text += " " + std::to_string(display_modes[m].mode);
  }
  if (h.offers_80_columns_in_mode_1) text += " 80";
  text += "\ndevice";
  if (h.counting_takes_time) text += " counting";
  if (h.full_buffer_loses_keys) text += " loses-keys";
  // Seventeen digits give back the same double.
  char start[40];
  std::snprintf(start, sizeof start, "%.17g", h.start_time_of_day);
  text += "\nstart " + std::string(start) + "\n";
  if (!h.scores) {
    text += "scores -\n";
  } else {
    text += "scores " + std::to_string(h.scores->size());
    if (!h.scores->empty()) text += " ";
    for (char c : *h.scores) text += hex_byte(static_cast<uint8_t>(c));
    text += "\n";
  }
  return text;
}

namespace {

std::string call_line(const ReplayRecord& r) {
  std::string line(1, static_cast<char>(r.call));
  if (r.call == ReplayCall::read_time)
    line += " " + std::to_string(std::max<int64_t>(r.delta_us, 0));
  if (!r.keys.empty() || r.end_status) {
    line += " @" + std::to_string(std::max<int64_t>(r.stamp_us, 0));
    for (const PcKey k : r.keys) line += " " + hex_byte(k.code) + hex_byte(k.scan);
    if (r.end_status) line += " !" + std::to_string(*r.end_status);
  }
  return line;
}

}  // namespace

void ReplayWriter::write_plain(const std::string& line) {
  text_ += line + "\n";
  recent_.push_back(line);
  if (recent_.size() > 2) recent_.erase(recent_.begin());
}

void ReplayWriter::end_repetition() {
  if (period_ == 0) return;
  if (times_ > 0) {
    text_ += "= " + std::to_string(period_) + " " + std::to_string(times_) + "\n";
    // A repetition repeats calls, never another repetition.
    recent_.clear();
  }
  period_ = phase_ = 0;
  times_ = 0;
  std::vector<std::string> held;
  held.swap(held_);
  for (const std::string& line : held) write_plain(line);
}

void ReplayWriter::add_plain(const std::string& line) {
  if (period_ > 0) {
    if (times_ < most_repeats && line == recent_[recent_.size() - period_ + phase_]) {
      held_.push_back(line);
      if (++phase_ == period_) {
        ++times_;
        phase_ = 0;
        held_.clear();
      }
      return;
    }
    end_repetition();
  }
  if (!recent_.empty() && line == recent_.back()) {
    period_ = 1;
    times_ = 1;
  } else if (recent_.size() == 2 && line == recent_.front()) {
    period_ = 2;
    phase_ = 1;
    held_.push_back(line);
  } else {
    write_plain(line);
  }
}

void ReplayWriter::write_other(const std::string& line) {
  end_repetition();
  text_ += line + "\n";
  recent_.clear();
}

void ReplayWriter::add(const ReplayRecord& r) {
  const std::string line = call_line(r);
  if (r.keys.empty() && !r.end_status) {
    add_plain(line);
  } else {
    write_other(line);
  }
}

void ReplayWriter::add_picture(std::string_view name) {
  write_other("s " + std::string(name));
}

void ReplayWriter::add_end(int status) {
  write_other("x " + std::to_string(status));
}

std::string ReplayWriter::take() {
  std::string text;
  text.swap(text_);
  return text;
}

ReplayParse parse_replay(std::string_view text) {
  ReplayParse result;
  ReplayLog& log = result.log;
  HeaderReader header{log.header, {}};
  using Step = bool (HeaderReader::*)(size_t, std::string_view);
  constexpr Step header_steps[] = {&HeaderReader::magic,   &HeaderReader::program,
                                   &HeaderReader::adapter, &HeaderReader::device,
                                   &HeaderReader::start,   &HeaderReader::scores};
  constexpr size_t header_lines = sizeof header_steps / sizeof header_steps[0];

  size_t at = 0, n = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    ++n;
    // A last line without its line end was cut while it was written.
    if (end == std::string_view::npos) {
      if (n <= header_lines) result.error = line_error(n, "the file ends inside its header");
      return result;
    }
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (log.end_status) {
      result.error = line_error(n, "nothing comes after the session's end");
      return result;
    }
    if (n <= header_lines) {
      if (!(header.*header_steps[n - 1])(n, line)) {
        result.error = header.error;
        return result;
      }
      log.last_line = n;
      continue;
    }
    if (line.size() >= 2 && line[0] == 's' && line[1] == ' ') {
      const std::string_view name = line.substr(2);
      if (log.records.empty() || !is_plain_picture_name(name)) {
        result.error = line_error(n, "a picture's plain file name after a call expected");
        return result;
      }
      log.records.back().pictures.emplace_back(name);
    } else if (line.size() >= 2 && line[0] == 'x' && line[1] == ' ') {
      const std::optional<int64_t> status = count_of(line.substr(2), 255);
      if (!status) {
        result.error = line_error(n, "the session's end status is 0 to 255");
        return result;
      }
      log.end_status = static_cast<int>(*status);
    } else if (line.size() >= 2 && line[0] == '=' && line[1] == ' ') {
      const std::vector<std::string_view> w = words_of(line);
      const std::optional<int64_t> lines = w.size() == 3 ? count_of(w[1], 2) : std::nullopt;
      const std::optional<int64_t> times =
          w.size() == 3 ? count_of(w[2], most_repeats) : std::nullopt;
      bool plain = lines && *lines >= 1 && times && *times >= 1 &&
                   log.records.size() >= static_cast<size_t>(*lines);
      for (size_t i = 0; plain && i < static_cast<size_t>(*lines); ++i) {
        plain = log.records[log.records.size() - 1 - i].plain();
      }
      if (!plain) {
        result.error = line_error(n,
                                  "\"= LINES TIMES\" repeats the 1 or 2 calls before it, "
                                  "which brought nothing");
        return result;
      }
      ReplayRecord repetition;
      repetition.line = n;
      repetition.repeat_lines = static_cast<size_t>(*lines);
      repetition.repeat_times = static_cast<uint32_t>(*times);
      log.records.push_back(std::move(repetition));
    } else {
      ReplayRecord record;
      record.line = n;
      const std::string why = read_record(line, record);
      if (!why.empty()) {
        result.error = line_error(n, why);
        return result;
      }
      log.records.push_back(std::move(record));
    }
    log.last_line = n;
  }
  if (n < header_lines) result.error = line_error(n + 1, "the file ends inside its header");
  return result;
}

}  // namespace orvane
