/*
 * Writes a recorded session as lines of text and reads it back. A replay is a header of six lines
 * in fixed order, followed by one line for each call, for each picture saved and for the session's
 * end. ReplayWriter folds runs of identical calls into "= LINES TIMES" lines, and ReplayReader
 * hands such a line back as one record with its counts. parse_replay checks the header, then runs
 * a reader over the whole body to total its calls and time. Writer and reader must agree on
 * letters, word order and limits, so a change to one needs the same change in the other.
 */
#include "platform/formats/replay_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/formats/input_file.h"

namespace orvane {

namespace {

// Lower case only, and hex_value likewise accepts no capitals.
constexpr char hex_digits[] = "0123456789abcdef";
// The writer closes a repetition at this count and the reader refuses a larger one, so both must
// use the same limit.
constexpr uint32_t most_repeats = 1u << 30;
constexpr size_t most_score_bytes = 1u << 20;

// These letters are the values of ReplayCall, which call_line casts in both directions. The
// letters "s" and "x" and the sign "=" are kept out, because they mark pictures, the end and
// repetitions.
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

// Only blanks separate words, and a run of them makes no empty word, so callers may look at a
// word's first character unchecked.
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
    // This refuses the minus sign that from_chars would accept. Numbers of 19 digits can still
    // exceed 64 bits, and from_chars reports those through `ec`.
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

// Two hex digits of character code, then two of scan code: "1b01" is code 27, scan code 1.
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
    // This step and the next fill in `error` themselves rather than through fail, as the first
    // line also decides whether the file is a replay at all.
    if (w.size() != 2 || w[0] != replay_magic) {
      error = line_error(n, "not a replay (it does not begin with \"orvane-replay\")");
      return false;
    }
    // The version is compared as text, so a leading zero is refused.
    if (w[1] != std::to_string(replay_format_version)) {
      error = line_error(n, "a replay of format " + excerpt(w[1]) + "; this program plays " +
                                "format " + std::to_string(replay_format_version) + " only");
      return false;
    }
    return true;
  }

  bool program(size_t n, std::string_view line) {
    const std::vector<std::string_view> w = words_of(line);
    if (w.size() != 2 || w[0] != "program") return fail(n, "\"program VERSION\" expected");
    if (w[1].size() > 40) return fail(n, "a program version is a short word: " + excerpt(w[1]));
    header.program_version = std::string(w[1]);
    return true;
  }

  bool adapter(size_t n, std::string_view line) {
    const std::vector<std::string_view> w = words_of(line);
    if (w.empty() || w[0] != "adapter") return fail(n, "\"adapter MODES\" expected");
    // The line is the complete list: what it does not name is off, and "adapter" alone offers no
    // mode.
    for (bool& offered : header.offers_mode) offered = false;
    header.offers_80_columns_in_mode_1 = false;
    for (size_t i = 1; i < w.size(); ++i) {
      bool known = false;
      for (size_t m = 0; m < display_modes.size(); ++m) {
        if (w[i] == std::to_string(display_modes[m].mode)) known = header.offers_mode[m] = true;
      }
      // Here "80" stands for 80 columns in mode 1, not for a mode number.
      if (w[i] == "80") known = header.offers_80_columns_in_mode_1 = true;
      if (!known) return fail(n, "no such mode: " + excerpt(w[i]));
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
        return fail(n, "no such device flag: " + excerpt(w[i]));
      }
    }
    return true;
  }

  bool start(size_t n, std::string_view line) {
    const std::vector<std::string_view> w = words_of(line);
    if (w.size() != 2 || w[0] != "start") return fail(n, "\"start SECONDS\" expected");
    // strtod needs a terminated string, which a view into the file is not, hence the copy. It is
    // cut at 64 characters, and a longer word is then refused by its own size.
    const std::string number(w[1].substr(0, 64));
    char* end = nullptr;
    const double seconds = std::strtod(number.c_str(), &end);
    // The end pointer must reach the end of the word, so "12x" is refused. The range test is
    // written as a negation so that NaN fails it too.
    if (w[1].size() > 64 || end != number.c_str() + number.size() ||
        !(seconds >= 0 && seconds < 86400)) {
      return fail(n, "the start is seconds of the day, 0 to below 86400: " + excerpt(w[1]));
    }
    header.start_time_of_day = seconds;
    return true;
  }

  bool scores(size_t n, std::string_view line) {
    const std::vector<std::string_view> w = words_of(line);
    // "scores -" means there was no table, which is kept apart from "scores 0", a table that
    // exists but is empty.
    if (w.size() == 2 && w[0] == "scores" && w[1] == "-") {
      header.scores.reset();
      return true;
    }
    const std::optional<int64_t> size =
        w.size() >= 2 && w[0] == "scores" ? count_of(w[1], most_score_bytes) : std::nullopt;
    if (!size || w.size() > 3) return fail(n, "\"scores SIZE HEX\" or \"scores -\" expected");
    const std::string_view hex = w.size() == 3 ? w[2] : std::string_view{};
    // Two digits a byte: "scores 2 0d0a" has size 2 and 4 digits. An odd number of digits cannot
    // pass, so the loop below can take them in pairs.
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

}  // namespace

int64_t replay_microseconds(double seconds) {
  // Written as a negation so that NaN gives 0, as negative times do.
  if (!(seconds > 0)) return 0;
  const double us = std::nearbyint(seconds * 1e6);
  // The limit is tested while the value is still a double, because casting one that does not fit
  // 64 bits is undefined. An infinite time gives longest_replay_us.
  return us >= static_cast<double>(longest_replay_us) ? longest_replay_us
                                                      : static_cast<int64_t>(us);
}

double replay_seconds(int64_t microseconds) {
  return static_cast<double>(microseconds) / 1e6;
}

bool is_game_picture_name(std::string_view name) {
  constexpr std::string_view stem = "orvane-", suffix = ".png";
  // The length is checked first, so the later substr calls stay inside the name. Together the
  // tests leave room for three free characters only, which must be digits.
  if (name.size() != stem.size() + 3 + suffix.size() || name.substr(0, stem.size()) != stem ||
      name.substr(stem.size() + 3) != suffix) {
    return false;
  }
  const std::string_view digits = name.substr(stem.size(), 3);
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return digits != "000";
}

ReplayCall replay_wait_call(WaitKind kind) {
  switch (kind) {
    case WaitKind::key:
      return ReplayCall::wait_for_key;
    case WaitKind::idle:
      return ReplayCall::wait_idle;
    case WaitKind::rest:
      return ReplayCall::wait_rest;
    case WaitKind::lock:
      return ReplayCall::wait_lock;
  }
  // Reached only by a value outside the four kinds above.
  return ReplayCall::wait_idle;
}

// A fixed allowance covers calls made while the clock stands still; the rest grows with the
// length. The length is in microseconds and the rate per millisecond, hence the division by 1000.
// A negative length counts as 0.
uint64_t most_replay_calls(int64_t length_us) {
  // At most 2^52 microseconds: the product keeps well inside 64 bits.
  return calls_of_no_time +
         most_calls_per_millisecond * static_cast<uint64_t>(std::max<int64_t>(length_us, 0)) / 1000;
}

// The lines must come in the order of header_steps in parse_replay, which reads them by position.
std::string replay_header_text(const ReplayHeader& h) {
  std::string text = std::string(replay_magic) + " " + std::to_string(replay_format_version) + "\n";
  text +=
      "program " + (h.program_version.empty() ? std::string("unknown") : h.program_version) + "\n";
  text += "adapter";
  // Modes are written by number, not by their place in display_modes, so the reader can find them
  // by number again.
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

// The letter comes first, then a clock reading's step, then what the call brought: "@1500 1b01 !0"
// is one key and an end with status 0 at 1500 microseconds. Negative times are written as 0, since
// count_of accepts no sign. The stamp is left out when there are neither keys nor an end, because
// the reader refuses a time alone.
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

// `recent_` holds the last one or two plain lines, the only ones a repetition may refer to.
void ReplayWriter::write_plain(const std::string& line) {
  text_ += line + "\n";
  recent_.push_back(line);
  if (recent_.size() > 2) recent_.erase(recent_.begin());
}

// Closes the repetition under way, if there is one. Whole rounds become one "=" line; lines of a
// round that was not completed are then written out as they came. For the calls A B A B A C the
// text is A, B, "= 2 1", A, C.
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
  // `held_` is emptied before the lines are written, so the next repetition starts with nothing
  // held.
  held.swap(held_);
  for (const std::string& line : held) write_plain(line);
}

void ReplayWriter::add_plain(const std::string& line) {
  if (period_ > 0) {
    // While a repetition runs `recent_` does not change, so this index picks the line due next:
    // with two recent lines, period 1 gives index 1, and period 2 gives index 0 or 1 by phase.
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
  // One equal line already completes a round of period 1, so `times_` starts at 1. This is tested
  // before period 2, so A A A becomes A and "= 1 2".
  if (!recent_.empty() && line == recent_.back()) {
    period_ = 1;
    times_ = 1;
  } else if (recent_.size() == 2 && line == recent_.front()) {
    // Only half a round has been seen, so the line is held and `times_` stays 0 until the second
    // half matches.
    period_ = 2;
    phase_ = 1;
    held_.push_back(line);
  } else {
    write_plain(line);
  }
}

void ReplayWriter::write_other(const std::string& line) {
  // The pending repetition has to be written first, or this line would come before calls made
  // earlier. Clearing `recent_` afterwards keeps a repetition from reaching back across it.
  end_repetition();
  text_ += line + "\n";
  recent_.clear();
}

void ReplayWriter::add(const ReplayRecord& r) {
  const std::string line = call_line(r);
  // Only calls that brought nothing can be folded. Clock readings fold when their steps are equal,
  // since whole lines are compared.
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

// Hands over the text so far and keeps the repetition state, so it can be called during a session.
// A repetition still open is not in that text; it appears once a different line or add_end closes
// it.
std::string ReplayWriter::take() {
  std::string text;
  text.swap(text_);
  return text;
}

// ---- The session's lines -----------------------------------------------------------

ReplayReader::ReplayReader(std::string_view body, size_t first_line)
    : text_(body), line_(first_line), last_line_(first_line - 1) {}

std::optional<std::string_view> ReplayReader::peek() const {
  if (at_ >= text_.size()) return std::nullopt;
  const size_t end = text_.find('\n', at_);
  // A last line without its line end was cut short and counts as no line. An empty line is
  // different: it gives an empty view, which call_line refuses.
  if (end == std::string_view::npos) return std::nullopt;
  return text_.substr(at_, end - at_);
}

void ReplayReader::skip() {
  const size_t end = text_.find('\n', at_);
  at_ = end == std::string_view::npos ? text_.size() : end + 1;
  // `last_line_` takes the number of the line just passed, `line_` that of the next.
  last_line_ = line_++;
}

bool ReplayReader::fail(size_t line, const std::string& why) {
  error_ = line_error(line, why);
  return false;
}

bool ReplayReader::next(ReplayRecord& record) {
  // False means an error, the session's end or no more lines; error() and end_status() tell them
  // apart. After an error or an end, further calls keep returning false.
  if (!error_.empty() || end_status_) return false;
  const std::optional<std::string_view> line = peek();
  if (!line) return false;
  record = ReplayRecord{};
  record.line = line_;
  // The line's kind: its first letter, with a blank after it; a call's line
  // is a letter alone or a letter and what the call brought.
  const char kind = line->size() >= 2 && (*line)[1] == ' ' ? (*line)[0] : '\0';
  if (kind == 'x') {
    if (!end_line(*line)) return false;
    skip();
    if (peek()) return fail(line_, "nothing comes after the session's end");
    return false;
  }
  // Picture lines are consumed below with the record they follow, so one met here has no record
  // before it.
  if (kind == 's') return fail(line_, "a picture's name after a call expected");
  if (!(kind == '=' ? repetition_line(*line, record) : call_line(*line, record))) return false;
  skip();
  // The pictures saved during it.
  while (const std::optional<std::string_view> after = peek()) {
    if (after->size() < 2 || (*after)[0] != 's' || (*after)[1] != ' ') break;
    if (!picture_line(*after, record)) return false;
    skip();
  }
  // Notes for the last two records whether they may be repeated, the newest in `plain_[1]`. This
  // waits until the picture lines have been added to the record.
  plain_[0] = plain_[1];
  plain_[1] = record.plain();
  ++records_;
  return true;
}

bool ReplayReader::end_line(std::string_view line) {
  // The rest of the line is taken whole, not split into words, so a trailing blank is refused.
  const std::optional<int64_t> status = count_of(line.substr(2), 255);
  if (!status)
    return fail(line_, "the session's end status is 0 to 255: " + excerpt(line.substr(2)));
  end_status_ = static_cast<int>(*status);
  return true;
}

bool ReplayReader::picture_line(std::string_view line, ReplayRecord& record) {
  const std::string_view name = line.substr(2);
  if (!is_game_picture_name(name)) {
    return fail(line_, "a picture the game saves is named orvane-001.png to orvane-999.png, not " +
                           excerpt(name));
  }
  // There are just 999 possible names.
  if (record.pictures.size() >= 999) return fail(line_, "more pictures than the game saves");
  record.pictures.emplace_back(name);
  return true;
}

bool ReplayReader::repetition_line(std::string_view line, ReplayRecord& record) {
  const std::vector<std::string_view> w = words_of(line);
  const std::optional<int64_t> lines = w.size() == 3 ? count_of(w[1], 2) : std::nullopt;
  const std::optional<int64_t> times = w.size() == 3 ? count_of(w[2], most_repeats) : std::nullopt;
  // count_of also lets 0 through, so both counts are checked for at least 1, and enough records
  // must have come before.
  bool plain =
      lines && *lines >= 1 && times && *times >= 1 && records_ >= static_cast<size_t>(*lines);
  // Goes backwards from the newest record: i = 0 looks at `plain_[1]`, i = 1 at `plain_[0]`.
  for (size_t i = 0; plain && i < static_cast<size_t>(*lines); ++i) plain = plain_[1 - i];
  if (!plain) {
    return fail(line_,
                "\"= LINES TIMES\" repeats the 1 or 2 calls before it, which brought nothing");
  }
  record.repeat_lines = static_cast<size_t>(*lines);
  record.repeat_times = static_cast<uint32_t>(*times);
  return true;
}

bool ReplayReader::call_line(std::string_view line, ReplayRecord& r) {
  const std::vector<std::string_view> w = words_of(line);
  if (w.empty()) return fail(line_, "an empty line");
  const std::string_view first = w[0];
  if (first.size() != 1 || !is_call_letter(first[0])) {
    return fail(line_, "no such call: " + excerpt(first));
  }
  r.call = static_cast<ReplayCall>(first[0]);
  size_t next = 1;
  if (r.call == ReplayCall::read_time) {
    const std::optional<int64_t> delta =
        w.size() > 1 ? count_of(w[1], longest_replay_us) : std::nullopt;
    if (!delta) return fail(line_, "a clock reading needs its microseconds since the one before");
    r.delta_us = *delta;
    next = 2;
  }
  // Once the letter and step are read, any further word must begin with the "@" time; keys cannot
  // stand without it.
  if (next < w.size()) {
    const std::optional<int64_t> stamp =
        w[next][0] == '@' ? count_of(w[next].substr(1), longest_replay_us) : std::nullopt;
    if (!stamp) {
      return fail(line_, "what a call brought begins with @ and its time: " + excerpt(w[next]));
    }
    r.stamp_us = *stamp;
    ++next;
  }
  for (; next < w.size(); ++next) {
    // Tested before each word, so an end's status can only be the last one.
    if (r.end_status) return fail(line_, "nothing comes after the end of a call's answer");
    if (w[next][0] == '!') {
      const std::optional<int64_t> status = count_of(w[next].substr(1), 255);
      if (!status) return fail(line_, "an end's status is 0 to 255: " + excerpt(w[next]));
      r.end_status = static_cast<int>(*status);
    } else if (const std::optional<PcKey> key = key_of(w[next])) {
      r.keys.push_back(*key);
    } else {
      return fail(line_, "not a key: " + excerpt(w[next]));
    }
  }
  if (r.stamp_us >= 0 && r.keys.empty() && !r.end_status) {
    return fail(line_, "a time without keys or end");
  }
  return true;
}

// ---- The whole file -----------------------------------------------------------------

namespace {

int64_t saturated_sum(int64_t a, int64_t b) {
  // Compares before adding, so the sum cannot overflow for values from 0 to longest_replay_us.
  // With a limit of 100, 70 + 40 gives 100, because 70 is at least 100 - 40.
  return a >= longest_replay_us - b ? longest_replay_us : a + b;
}

// Every line of the session read once before the replay plays: a damaged
// one is refused now, and what the file claims is weighed against its
// length. The calls, the length and the end into the log; why not, with its
// line.
std::string weigh_session(ReplayLog& log) {
  ReplayReader reader(log.body, log.body_line);
  ReplayRecord r;
  int64_t recent_us[2] = {0, 0};  // the clock's steps of the two calls before
  while (reader.next(r)) {
    uint64_t calls = 1;
    int64_t step_us = r.delta_us;
    if (r.repeat_lines > 0) {
      // A repetition counts as the calls it stands for. After steps of 10 and 5 microseconds, "= 2
      // 3" is 6 calls, a round of 15 and a step of 45. The limit is tested by division, since the
      // product might not fit.
      calls = r.repeat_lines * uint64_t{r.repeat_times};
      int64_t round_us = recent_us[1];
      if (r.repeat_lines == 2) round_us = saturated_sum(round_us, recent_us[0]);
      step_us = round_us == 0 ? 0
                : round_us >= longest_replay_us / int64_t{r.repeat_times}
                    ? longest_replay_us
                    : round_us * int64_t{r.repeat_times};
    } else {
      // Only call lines shift these steps; a repetition leaves them as they were.
      recent_us[0] = recent_us[1];
      recent_us[1] = r.delta_us;
    }
    log.calls += calls;
    log.length_us = saturated_sum(log.length_us, step_us);
    // A stamp is a time within the session, not a step, so it raises the length rather than being
    // added to it.
    if (r.stamp_us > log.length_us) log.length_us = r.stamp_us;
    // Checked after each record, so the message names the first line that claims too much. It also
    // stops the count long before it could overflow, as one record adds at most 2^31 calls.
    if (log.calls > most_replay_calls(log.length_us)) {
      return line_error(r.line, "the file claims " + std::to_string(log.calls) + " calls by " +
                                    std::to_string(log.length_us / 1000000) +
                                    " s into the session, more than a session makes in that time");
    }
  }
  log.end_status = reader.end_status();
  log.last_line = reader.last_line();
  return reader.error();
}

}  // namespace

ReplayParse parse_replay(std::string text) {
  ReplayParse result;
  ReplayLog& log = result.log;
  HeaderReader header{log.header, {}};
  using Step = bool (HeaderReader::*)(size_t, std::string_view);
  // Step n reads line n, so this order is the file's order, and a new header line also moves
  // body_line.
  constexpr Step header_steps[] = {&HeaderReader::magic,   &HeaderReader::program,
                                   &HeaderReader::adapter, &HeaderReader::device,
                                   &HeaderReader::start,   &HeaderReader::scores};
  constexpr size_t header_lines = sizeof header_steps / sizeof header_steps[0];

  size_t at = 0;
  for (size_t n = 1; n <= header_lines; ++n) {
    const size_t end = text.find('\n', at);
    // A last line without its line end was cut while it was written.
    if (end == std::string::npos) {
      result.error = line_error(n, "the file ends inside its header");
      return result;
    }
    // The steps get views into `text` and copy what they keep, because the erase below invalidates
    // those views.
    if (!(header.*header_steps[n - 1])(n, std::string_view(text).substr(at, end - at))) {
      result.error = header.error;
      return result;
    }
    at = end + 1;
  }
  text.erase(0, at);
  log.body = std::move(text);
  log.body_line = header_lines + 1;

  // The body must be in the log by now, because the reader works on a view of it.
  result.error = weigh_session(log);
  return result;
}

}  // namespace orvane
