// Score files no game wrote, and runner arguments that are no script: huge
// files, endless fields, raw binary bytes. Each ends with the game's own
// message and status, never a crash, and a message quotes only a short,
// printable excerpt of what it read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "stress_support.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr const char* kDeleteBob = "wait 3\nkey y\ntype BOB\nkey Enter\nwait 4\nkey n\n";
constexpr const char* kNoDeletion = "wait 3\nkey n\n";

class HostileFiles : public ::testing::Test {
 protected:
  TempDir scratch;
  fs::path game = scratch.path() / "game";
  void SetUp() override { fs::create_directory(game); }

  // The session with its memory held to far less than the file's size
  // (where the sanitizers, which reserve much address space, allow a bound).
  Session run(const std::string& script) {
    Launch l;
    l.dir = game;
    l.scratch = scratch.path();
    l.script = script;
    l.in_child = [] {
      if (kSanitized) return;
      rlimit limit{};
      limit.rlim_cur = limit.rlim_max = 256u << 20;
      ::setrlimit(RLIMIT_AS, &limit);
    };
    return run_session(l);
  }

  // A score file of `head` and then a hole up to `size` bytes, which reads as
  // zero bytes and takes no room on the disk.
  void sparse_file(const std::string& head, off_t size) {
    write_file(game / kScoreFile, head);
    ASSERT_EQ(::truncate((game / kScoreFile).c_str(), size), 0);
  }
};

const std::vector<ScoreEntry> kThree = {score_row("ACE", 4, 3, 75.0f),
                                        score_row("BOB", 3, 1, 100.0f / 3),
                                        score_row("CAT", 2, 0, 0.0f)};

std::string ten_rows() {
  std::vector<ScoreEntry> rows;
  for (int16_t i = 0; i < 10; ++i) {
    rows.push_back(score_row(i == 1 ? "BOB" : "PLAYER " + std::to_string(i), 1, 0, 0.0f));
  }
  return table_bytes(rows);
}

TEST_F(HostileFiles, TwoGigabytesOfNothingFailAsADamagedFile) {
  sparse_file("", off_t{2} << 30);
  const Session s = run(kNoDeletion);
  EXPECT_EQ(s.status, 1) << s.err;
  EXPECT_THAT(s.err, StartsWith("orvane: Input past end of file (ORVSA$4.DAT: "));
  EXPECT_LT(s.err.size(), 200u);
}

// Only ten records are ever read: what follows them is not looked at, and a
// deletion saves the ten less one.
TEST_F(HostileFiles, TenRowsBeforeTwoGigabytesOfNothingPlayOn) {
  const std::string ten = ten_rows();
  sparse_file(ten, off_t{2} << 30);
  const Session s = run(kDeleteBob);
  EXPECT_EQ(s.status, 3) << s.err;
  std::string nine = ten;
  const size_t bob = nine.find("\"BOB");
  nine.erase(bob, nine.find("\r\n", bob) + 2 - bob);
  EXPECT_EQ(read_file(game / kScoreFile), nine);
}

struct FieldCase {
  const char* what;
  std::string file;
  const char* message;  // the start of standard error
  const char* quoted;   // the excerpt the message quotes
};

void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.what;
}

class HostileFields : public HostileFiles, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(HostileFields, FailWithAShortPrintableExcerpt) {
  const FieldCase& c = GetParam();
  write_file(game / kScoreFile, c.file);
  const Session s = run(kNoDeletion);
  EXPECT_EQ(s.status, 1) << s.err;
  EXPECT_THAT(s.err, StartsWith(c.message));
  EXPECT_THAT(s.err, HasSubstr(c.quoted));
  EXPECT_LT(s.err.size(), 200u);
  for (const char ch : s.err) {
    const auto b = static_cast<unsigned char>(ch);
    EXPECT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "byte " << int{b} << " in " << s.err;
  }
  // On the screen as well, at the start of a line.
  EXPECT_THAT("\n" + s.text, HasSubstr("\nOverflow\nORVSA$4.DAT: the "));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HostileFields,
    ::testing::Values(FieldCase{"AHundredMillionDigitCount",
                                "\"ACE\"," + std::string(100'000'000, '7') + ",1,100\r\n",
                                "orvane: Overflow (ORVSA$4.DAT: the count ",
                                "\"7777777777777777...\" (100000000 characters)"},
                      FieldCase{"AHundredMillionDigitReal",
                                "\"ACE\",1,1,9" + std::string(100'000'000, '0') + "\r\n",
                                "orvane: Overflow (ORVSA$4.DAT: the number ",
                                "(100000001 characters)"},
                      FieldCase{"RawBytesInACount", "\"ACE\",99999\x01\xff\x1b[2J,1,100\r\n",
                                "orvane: Overflow (ORVSA$4.DAT: the count ",
                                "\"99999\\x01\\xFF\\x1B[2J\""}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.what); });

// A count that long but of value 1 (all its digits but the last are leading
// zeros) is 1, as the reading rules make it.
TEST_F(HostileFiles, AHundredMillionLeadingZerosStillReadAsTheirValue) {
  write_file(game / kScoreFile,
             table_bytes(kThree) + "\"DOT\"," + std::string(100'000'000, '0') + "1,0,0\r\n");
  const Session s = run("wait 3\ntext table.txt\nkey n\n");
  EXPECT_EQ(s.status, 3) << s.err;
  EXPECT_THAT(read_file(scratch.path() / "game" / "table.txt"), HasSubstr("DOT"));
}

// ---- The runner's arguments --------------------------------------------------------

struct ArgumentCase {
  const char* what;
  std::function<std::string(const fs::path&)> keys;  // makes the --keys argument
  const char* message;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
  *os << c.what;
}

class RunnerKeys : public ::testing::TestWithParam<ArgumentCase> {
 protected:
  TempDir scratch;
};

TEST_P(RunnerKeys, ThatAreNoScriptEndWithAMessageAndStatus2) {
  const std::string keys = GetParam().keys(scratch.path());
  const std::string command =
      std::string("'") + ORVANE_HEADLESS + "' --keys '" + keys + "' >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  const std::string err = read_file("err.txt");
  EXPECT_THAT(err, StartsWith("orvane-headless: "));
  EXPECT_THAT(err, HasSubstr(GetParam().message));
  EXPECT_THAT(err, Not(HasSubstr("terminate")));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RunnerKeys,
    ::testing::Values(
        ArgumentCase{"ADirectory", [](const fs::path& p) { return p.string(); },
                     "is a directory, not a key script"},
        ArgumentCase{"AMissingFile", [](const fs::path& p) { return (p / "none").string(); },
                     "cannot read the key script"},
        ArgumentCase{"AProgram", [](const fs::path&) { return std::string(ORVANE_HEADLESS); },
                     "is not a key script: it holds binary data"},
        ArgumentCase{"ADevice", [](const fs::path&) { return std::string("/dev/zero"); },
                     "is not an ordinary file, not a key script"},
        ArgumentCase{"BinaryText",
                     [](const fs::path& p) {
                       write_file(p / "binary.keys", "wait 1\n\x01\x02\xfe garbage\n");
                       return (p / "binary.keys").string();
                     },
                     "line 2: unknown command: \\x01\\x02\\xFE"}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) {
      return std::string(info.param.what);
    });

// Run as a user who may not read it, the script is refused the same way.
TEST(RunnerKeysOfAnotherUser, ThatCannotBeReadEndWithAMessageAndStatus2) {
  TempDir scratch;
  open_to_all(scratch.path());
  std::string why;
  Launch l;
  l.runner = runner_for_others(scratch.path(), why);
  if (l.runner.empty()) GTEST_SKIP() << why;
  write_file(scratch.path() / "closed.keys", "wait 1\n");
  fs::permissions(scratch.path() / "closed.keys", fs::perms::owner_write);
  if (::geteuid() != 0) fs::permissions(scratch.path() / "closed.keys", fs::perms::none);
  l.dir = l.scratch = scratch.path();
  l.args = {"--keys", (scratch.path() / "closed.keys").string()};
  l.in_child = as_nobody;
  const Session s = run_session(l);
  EXPECT_EQ(s.status, 2);
  EXPECT_THAT(s.err, StartsWith("orvane-headless: cannot read the key script "));
  EXPECT_THAT(s.err, HasSubstr("Permission denied"));
}

}  // namespace
}  // namespace orvane::testing
