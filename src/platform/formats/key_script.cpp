/*
 * Turns the text of a key script into a list of commands, stopping at the first bad line.
 * parse_key_script cuts the text into lines, looks up each line's first word in a table and hands
 * the rest of the line to that command's parser. The parsers fill in one ScriptCommand and report
 * by string: empty for success, otherwise the reason, to which the caller adds the line number.
 * The time of the latest `wait` is passed from line to line, so that times cannot run backwards.
 */
#include "platform/formats/key_script.h"

#include <array>
#include <cctype>

#include "platform/formats/input_file.h"
#include "platform/pc/code_page_437.h"
#include "platform/pc/number_text.h"
#include "platform/pc/pc_keys.h"

namespace orvane {

namespace {

// Names here must be in lower case, because key_by_name lowers the wanted name before it compares.
struct NamedKey {
  std::string_view name;
  PcKey key;
};

// Ordinary keys carry their character and the PC's scan code; extended keys
// a zero character and the scan code.
constexpr std::array<NamedKey, 27> named_keys{{
    {"esc", {27, scan::escape}}, {"enter", {13, scan::enter}}, {"backspace", {8, scan::backspace}},
    {"tab", {9, scan::tab}},     {"space", {32, scan::space}}, {"up", {0, scan::up}},
    {"down", {0, scan::down}},   {"left", {0, scan::left}},    {"right", {0, scan::right}},
    {"home", {0, scan::home}},   {"end", {0, scan::end}},      {"pgup", {0, scan::pg_up}},
    {"pgdn", {0, scan::pg_dn}},  {"ins", {0, scan::ins}},      {"del", {0, scan::del}},
    {"f1", {0, scan::f1}},       {"f2", {0, scan::f1 + 1}},    {"f3", {0, scan::f1 + 2}},
    {"f4", {0, scan::f1 + 3}},   {"f5", {0, scan::f1 + 4}},    {"f6", {0, scan::f1 + 5}},
    {"f7", {0, scan::f1 + 6}},   {"f8", {0, scan::f1 + 7}},    {"f9", {0, scan::f1 + 8}},
    {"f10", {0, scan::f1 + 9}},  {"f11", {0, scan::f11}},      {"f12", {0, scan::f12}},
}};

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The blank-separated words of a line, up to a word that starts a comment.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at == line.size()) break;
    size_t end = at;
    while (end < line.size() && !is_blank(line[end])) ++end;
    const std::string_view word = line.substr(at, end - at);
    // Only a "#" at the start of a word begins a comment: in "a#b" it is part of the word.
    if (word.front() == '#') break;
    words.push_back(word);
    at = end;
  }
  return words;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<double> seconds_of(std::string_view word) {
  const std::optional<double> value = decimal_number(word);
  // Both ends are allowed: 0 and latest_script_seconds itself are good times.
  if (!value || *value < 0 || *value > latest_script_seconds) return std::nullopt;
  return value;
}

// One parser for each command: the command from the rest of its line, or
// why not.
using CommandParser = std::string (*)(std::string_view rest, ScriptCommand& c, double& last_wait);

std::string wait_command(std::string_view rest, ScriptCommand& c, double& last_wait) {
  const std::vector<std::string_view> words = words_of(rest);
  if (words.size() != 1) return "wait takes one number of seconds";
  const std::optional<double> seconds = seconds_of(words[0]);
  if (!seconds) {
    return "not a number of seconds from 0 to " +
           std::to_string(static_cast<int64_t>(latest_script_seconds)) + ": " + excerpt(words[0]);
  }
  // Times count from the start, not from the previous wait: "wait 2" then "wait 5" is good, "wait
  // 5" then "wait 2" is refused. Equal times pass.
  if (*seconds < last_wait) return "wait goes back in time";
  last_wait = *seconds;
  c.kind = ScriptCommand::Kind::wait;
  c.seconds = *seconds;
  return "";
}

std::string key_command(std::string_view rest, ScriptCommand& c, double&) {
  const std::vector<std::string_view> words = words_of(rest);
  // A line such as "key # Up" also ends here, since the comment leaves no words.
  if (words.empty()) return "key needs at least one key name";
  c.kind = ScriptCommand::Kind::keys;
  for (std::string_view word : words) {
    const std::optional<PcKey> key = key_by_name(word);
    if (!key) return "no such key: " + excerpt(word);
    c.keys.push_back(*key);
  }
  return "";
}

std::string type_command(std::string_view rest, ScriptCommand& c, double&) {
  // The text is taken as it stands, neither trimmed nor searched for comments. "type  a" with two
  // blanks presses a blank and then "a", because the caller removed just the first one.
  if (rest.empty()) return "type needs text";
  c.kind = ScriptCommand::Kind::keys;
  // Typed characters carry scan code 0, as do the single-character names in key_by_name.
  for (const char ch : pc_characters(rest)) c.keys.push_back(PcKey{static_cast<uint8_t>(ch), 0});
  return "";
}

// Shared by `snap` and `text`. The path is the whole rest of the line without its outer blanks, so
// it may contain blanks and "#": "snap my shot.png" names one file, "my shot.png".
std::string file_command(std::string_view rest, ScriptCommand& c, ScriptCommand::Kind kind,
                         std::string_view command) {
  const std::string_view path = trimmed(rest);
  if (path.empty()) return std::string(command) + " needs a file name";
  c.kind = kind;
  c.path = std::string(path);
  return "";
}

std::string snap_command(std::string_view rest, ScriptCommand& c, double&) {
  return file_command(rest, c, ScriptCommand::Kind::snap, "snap");
}

std::string text_command(std::string_view rest, ScriptCommand& c, double&) {
  return file_command(rest, c, ScriptCommand::Kind::text, "text");
}

struct Command {
  std::string_view name;
  CommandParser parse;
};
// Command names are matched exactly, in lower case. A new command needs its parser and a row here.
constexpr Command script_commands[] = {{"wait", wait_command},
                                       {"key", key_command},
                                       {"type", type_command},
                                       {"snap", snap_command},
                                       {"text", text_command}};

}  // namespace

std::optional<PcKey> key_by_name(std::string_view name) {
  // A single byte stands for itself, so case matters: "y" gives code 121 and "Y" gives 89. Control
  // codes, the blank and 127 are refused; the blank is reached by the name "space".
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (c > 32 && c != 127) return PcKey{c, 0};
    return std::nullopt;
  }
  const std::string wanted = lower(name);
  for (const NamedKey& k : named_keys) {
    if (k.name == wanted) return k.key;
  }
  return std::nullopt;
}

ScriptParse parse_key_script(std::string_view text) {
  ScriptParse result;
  // Starts at 0, so a first "wait 0" is accepted.
  double last_wait = 0;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // The result still holds the commands parsed before the bad line, so a caller must look at the
    // error before using them.
    auto fail = [&](const std::string& why) {
      result.error = "line " + std::to_string(number) + ": " + why;
      return result;
    };

    size_t start = 0;
    while (start < line.size() && is_blank(line[start])) ++start;
    const size_t name_end = line.find_first_of(" \t", start);
    const std::string_view command = line.substr(
        start, name_end == std::string_view::npos ? line.size() - start : name_end - start);
    if (command.empty() || command.front() == '#') continue;
    // Exactly one blank is dropped after the command's name; any others stay in `rest`, which
    // `type` relies on.
    const std::string_view rest =
        name_end == std::string_view::npos ? std::string_view{} : line.substr(name_end + 1);

    // A fresh command for each line, so keys or a path from an earlier line cannot carry over.
    ScriptCommand c;
    const Command* parser = nullptr;
    for (const Command& candidate : script_commands) {
      if (candidate.name == command) parser = &candidate;
    }
    if (parser == nullptr) return fail("unknown command: " + excerpt(command));
    const std::string why = parser->parse(rest, c, last_wait);
    if (!why.empty()) return fail(why);
    result.script.commands.push_back(std::move(c));
  }
  return result;
}

}  // namespace orvane
