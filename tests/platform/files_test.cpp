// Sequential files in the score file's format: records written byte for byte,
// fields read back by the reading rules, and the modes of opening.

#include "platform/pc/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "files_fixture.h"
#include "platform/pc/number_text.h"
#include "platform/platform.h"

namespace orvane::testing {
namespace {

// ---- Writing --------------------------------------------------------------------

TEST_F(FilesTest, TheExampleRecordsAreWrittenByteForByte) {
  // The names are padded before they are written: a record takes texts as they come, so the 27
  // blanks after ACE in the expected bytes must already be in the value passed in.
  const std::string ace_name = pad30("ACE"), bob_name = pad30("BOB");
  open_file(pc, kFileName, FileMode::output);
  write_record(pc, {std::string_view(ace_name), int16_t{4}, int16_t{3}, 75.0f});
  // 100/3 is worked out as a double and narrowed to float, which the record shows as 33.33333,
  // seven significant digits. 75.0f above loses its point altogether and goes out as 75.
  write_record(
      pc, {std::string_view(bob_name), int16_t{3}, int16_t{1}, static_cast<float>(100.0 / 3.0)});
  close_file(pc);
  const std::string ace = "\"ACE" + std::string(27, ' ') + "\",4,3,75\r\n";
  const std::string bob = "\"BOB" + std::string(27, ' ') + "\",3,1,33.33333\r\n";
  // Each quoted name takes 32 bytes, 30 characters and two quotes. The first record adds 7 for
  // `,4,3,75` and 2 for the line end, giving 41; the second adds 13 for `,3,1,33.33333` and 2,
  // giving 47. The sizes guard the expected strings themselves before the file is compared with
  // them.
  EXPECT_EQ(ace.size(), 41u);
  EXPECT_EQ(bob.size(), 47u);
  EXPECT_EQ(bytes(), ace + bob);
}

TEST_F(FilesTest, TextsGoInQuotesUnchangedAndNumbersWithoutBlanks) {
  open_file(pc, kFileName, FileMode::output);
  // Quotes inside a text are not doubled or escaped, and its comma stays as it is. A positive
  // number has no leading blank where a sign could stand, -0.5 drops the zero before its point,
  // and 1e8f changes to exponent form with a signed two-digit exponent.
  write_record(pc, {"SMITH, J.", "say \"hi\"", int16_t{-5}, int16_t{0}, -0.5f, 1e8f});
  // A record without fields still writes its line end, which is the empty line between the two
  // others in the expected bytes.
  write_record(pc, {});
  write_record(pc, {int16_t{-32768}});
  close_file(pc);
  EXPECT_EQ(bytes(), "\"SMITH, J.\",\"say \"hi\"\",-5,0,-.5,1E+08\r\n\r\n-32768\r\n");
}

TEST_F(FilesTest, OutputEmptiesTheFileItReplaces) {
  given("\"OLD\",1,1,100\r\n\"OLDER\",2,1,50\r\n");
  // Opening for output and closing again without a record must already leave the file empty, so
  // the old content may not survive just because nothing was written.
  open_file(pc, kFileName, FileMode::output);
  close_file(pc);
  EXPECT_EQ(bytes(), "");
  open_file(pc, kFileName, FileMode::output);
  write_record(pc, {"NEW", int16_t{1}});
  close_file(pc);
  EXPECT_EQ(bytes(), "\"NEW\",1\r\n");
  // Once the file is closed, nothing may remain under the temporary name.
  EXPECT_FALSE(std::filesystem::exists(temp_name()));
}

TEST_F(FilesTest, AppendCreatesAMissingFileEmpty) {
  open_file(pc, kFileName, FileMode::append);
  close_file(pc);
  ASSERT_TRUE(std::filesystem::exists(kFileName));
  EXPECT_EQ(bytes(), "");
}

TEST_F(FilesTest, AppendLeavesAnExistingFileAloneUntilARecordIsWritten) {
  // The old content ends in byte 1A, the mark at which reading stops. Appending neither strips nor
  // overwrites it: the new record lands directly behind it, so the expected bytes are simply the
  // old ones plus the record.
  const std::string old = "\"ACE\",4,3,75\r\n\x1A";
  given(old);
  struct stat before {};
  ASSERT_EQ(::stat(kFileName, &before), 0);
  open_file(pc, kFileName, FileMode::append);
  close_file(pc);
  struct stat after {};
  ASSERT_EQ(::stat(kFileName, &after), 0);
  EXPECT_EQ(bytes(), old);
  // Equal bytes alone would not show a rewrite that copied the content into a new file and renamed
  // it over the old one. Such a file has another inode number, so the number must stay the same
  // when nothing was appended.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was rewritten";

  open_file(pc, kFileName, FileMode::append);
  write_record(pc, {"BOB", int16_t{3}});
  close_file(pc);
  EXPECT_EQ(bytes(), old + "\"BOB\",3\r\n");
}

TEST_F(FilesTest, ASaveKeepsTheFilesPermissions) {
  given("\"ACE\",4,3,75\r\n");
  // Mode 0640 is not what a newly created file gets under the common umask of 022, so a save that
  // replaces the file without carrying its mode over shows up below.
  ASSERT_EQ(::chmod(kFileName, 0640), 0);
  open_file(pc, kFileName, FileMode::output);
  write_record(pc, {"BOB", int16_t{3}});
  close_file(pc);
  struct stat st {};
  ASSERT_EQ(::stat(kFileName, &st), 0);
  // st_mode also holds the file type, so the mask keeps the nine permission bits only.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FilesTest, ASaveThroughALinkReplacesTheFileLinkedTo) {
  std::filesystem::create_directory("real");
  write_file("real/SCORES.DAT", "\"OLD\",1\r\n");
  std::filesystem::create_symlink("real/SCORES.DAT", kFileName);
  open_file(pc, kFileName, FileMode::output);
  write_record(pc, {"NEW", int16_t{2}});
  close_file(pc);
  // Both checks are needed. A save that renames a new file onto the link's own name would turn the
  // link into a plain file and leave the old record in the directory `real`.
  EXPECT_TRUE(std::filesystem::is_symlink(kFileName));
  EXPECT_EQ(read_file("real/SCORES.DAT"), "\"NEW\",2\r\n");
}

TEST_F(FilesTest, CloseWithNothingOpenDoesNothing) {
  // Closing is tried before anything was opened and again after a close. The append in between
  // creates the file, so that there is an empty one for the final comparison to read.
  close_file(pc);
  open_file(pc, kFileName, FileMode::append);
  close_file(pc);
  close_file(pc);
  EXPECT_EQ(bytes(), "");
}

// ---- Reading --------------------------------------------------------------------

// Strings are the names expected before padding to 30 characters.
using Field = std::variant<std::string, int16_t, float>;

struct ReadCase {
  // This also becomes the last part of the test's name through ReadCaseName, so GoogleTest needs
  // it unique within the table and made of letters, digits and underscores only.
  const char* what;
  std::string bytes;
  std::vector<Field> fields;  // read in this order, each by its kind
  bool at_end;                // afterwards
  // GoogleTest finds this overload through the argument's type and uses it in failure messages. It
  // escapes the bytes, so line ends and 1A stay visible, and gives only the number of fields.
  friend void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what << ": bytes=" << ::testing::PrintToString(c.bytes)
        << " fields=" << c.fields.size() << " at_end=" << c.at_end;
  }
};

class ReadFields : public FilesTest, public ::testing::WithParamInterface<ReadCase> {};

// The kind held by each expected field picks the read_field overload, so the table decides both
// what is asked for and what must come back. The same text can therefore be read as a name in one
// case and as a number in another.
TEST_P(ReadFields, ByTheReadingRules) {
  const ReadCase& c = GetParam();
  given(c.bytes);
  open_file(pc, kFileName, FileMode::input);
  for (size_t i = 0; i < c.fields.size(); ++i) {
    SCOPED_TRACE("field " + std::to_string(i + 1));
    if (const auto* name = std::get_if<std::string>(&c.fields[i])) {
      std::string got;
      read_field(pc, got);
      EXPECT_EQ(got, pad30(*name));
    } else if (const auto* count = std::get_if<int16_t>(&c.fields[i])) {
      // The start value is one that no case expects. Fields without digits must read as 0, and a
      // read that left its target untouched would show 12345 instead of passing by luck.
      int16_t got = 12345;
      read_field(pc, got);
      EXPECT_EQ(got, *count);
    } else {
      float got = 12345;
      read_field(pc, got);
      EXPECT_EQ(got, std::get<float>(c.fields[i]));
    }
  }
  // The end is asked for only after the last field and before the close, so it tells whether that
  // last read also took the separator or line end behind its field.
  EXPECT_EQ(at_end_of_file(pc), to_flag(c.at_end));
  close_file(pc);
}

std::string ReadCaseName(const ::testing::TestParamInfo<ReadCase>& info) {
  return info.param.what;
}

// Only the quoted, padded name, 32 bytes, without counts or a line end; the cases add the rest of
// the record themselves.
const std::string ace = "\"ACE" + std::string(27, ' ') + "\"";

INSTANTIATE_TEST_SUITE_P(
    Records, ReadFields,
    ::testing::Values(
        ReadCase{
            "ExampleRecord", ace + ",4,3,75\r\n", {"ACE", int16_t{4}, int16_t{3}, 75.0f}, true},
        ReadCase{"TwoRecords",
                 ace + ",4,3,75\r\n\"BOB\",3,1,33.33333\r\n",
                 {"ACE", int16_t{4}, int16_t{3}, 75.0f, "BOB", int16_t{3}, int16_t{1}, 33.33333f},
                 true},
        ReadCase{"LastLineWithoutLineEnd",
                 ace + ",4,3,75",
                 {"ACE", int16_t{4}, int16_t{3}, 75.0f},
                 true},
        ReadCase{"QuotedNameHoldsCommasAndLineEnds",
                 "\"A,B\r\nC\",5\r\n",
                 {"A,B\r\nC", int16_t{5}},
                 true},
        ReadCase{"QuotedNameKeepsItsBlanks", "\"  LEAD  \",1", {"  LEAD  ", int16_t{1}}, true},
        ReadCase{"UnquotedNameLosesOuterBlanks",
                 "   SMITH, J.   ,2\r\n",
                 {"SMITH", "J.", int16_t{2}},
                 true},
        ReadCase{"UnquotedNameEndsAtTheLineEnd", "AB\r\nCD\r\n", {"AB", "CD"}, true},
        ReadCase{"NameCutToThirty",
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,7",
                 {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", int16_t{7}},
                 true},
        ReadCase{"BlanksAroundTheCommas",
                 "\"X\" ,  4 , 3 ,  75  \r\n",
                 {"X", int16_t{4}, int16_t{3}, 75.0f},
                 true},
        ReadCase{"TextAfterAQuoteStartsTheNextField", "\"AB\"CD,1", {"AB", "CD", int16_t{1}}, true},
        ReadCase{"UnclosedQuoteRunsToTheEnd", "\"AB,1\r\n", {"AB,1\r\n"}, true},
        ReadCase{"DExponents", "1.5D1,25D-1,1.5d2\r\n", {int16_t{15}, 2.5f, 150.0f}, true},
        ReadCase{"CountsWithFractionsRoundHalfToEven",
                 "2.5,3.5,-2.5,2.51,-0.5\r\n",
                 {int16_t{2}, int16_t{4}, int16_t{-2}, int16_t{3}, int16_t{0}},
                 true},
        ReadCase{"NumbersWithoutDigitsReadAsZero",
                 "\"X\",,ABC,.\r\n",
                 {"X", int16_t{0}, int16_t{0}, 0.0f},
                 true},
        ReadCase{
            "ANumberEndsAtABlank", "12 34,5\r\n", {int16_t{12}, int16_t{34}, int16_t{5}}, true},
        ReadCase{"FieldsRunAcrossLines",
                 "\"A\",1\r\n2,3\r\n\"B\"\r\n",
                 {"A", int16_t{1}, int16_t{2}, 3.0f, "B"},
                 true},
        ReadCase{"AShortLineShiftsTheFieldsAfterIt",
                 "\"A\",1,2\r\n\"B\",3,4,50\r\n",
                 {"A", int16_t{1}, int16_t{2}, 0.0f, int16_t{3}, int16_t{4}, 50.0f},
                 true},
        ReadCase{"LoneLineFeedsEndLines",
                 "\"A\",1,2,50\n\"B\",3,4,75\nCD\n9",
                 {"A", int16_t{1}, int16_t{2}, 50.0f, "B", int16_t{3}, int16_t{4}, 75.0f, "CD",
                  int16_t{9}},
                 true},
        ReadCase{"CtrlZEndsTheData",
                 ace + ",4,3,75\r\n\x1A\"BOB\",3,1,50\r\n",
                 {"ACE", int16_t{4}, int16_t{3}, 75.0f},
                 true},
        ReadCase{"CtrlZInsideAField", "\"AB\x1A\",1\r\n", {"AB"}, true},
        ReadCase{"ABlankLineIsMoreData",
                 ace + ",4,3,75\r\n\r\n",
                 {"ACE", int16_t{4}, int16_t{3}, 75.0f},
                 false},
        ReadCase{"ACommaLeftOverIsAnEmptyField", "1,,", {int16_t{1}, int16_t{0}}, true},
        ReadCase{"RealsReadAsTheNearest32BitReal",
                 "66.66666,3.051851E-03,-1.5E-7\r\n",
                 {66.66666f, 3.051851E-03f, -1.5E-7f},
                 true}),
    ReadCaseName);

TEST_F(FilesTest, AnEmptyFileIsAtItsEndAtOnce) {
  given("");
  open_file(pc, kFileName, FileMode::input);
  EXPECT_EQ(at_end_of_file(pc), true_flag);
  close_file(pc);
  // A file whose first byte is 1A holds no data, although it is not empty on disk, and must look
  // the same to the program as the empty one above.
  given("\x1A");
  open_file(pc, kFileName, FileMode::input);
  EXPECT_EQ(at_end_of_file(pc), true_flag);
  close_file(pc);
}

// A whole file as an editor on today's machines leaves it: LF line ends.
TEST_F(FilesTest, AFileWithLinuxLineEndsReadsLikeTheGamesOwn) {
  given_fixture("linux_lines.dat");
  open_file(pc, kFileName, FileMode::input);
  std::vector<std::string> names;
  std::vector<int16_t> counts;
  std::vector<float> percentages;
  // The end is asked for between records, before the first field of the next one. The limit of 10
  // makes the test fail rather than loop for ever should the end never be reported.
  for (int record = 0; record < 10 && at_end_of_file(pc) == false_flag; ++record) {
    std::string name;
    int16_t attacks = 0, destroyed = 0;
    float percentage = 0;
    read_field(pc, name);
    read_field(pc, attacks);
    read_field(pc, destroyed);
    read_field(pc, percentage);
    names.push_back(name);
    // The two counts of a record go into one list side by side, so the expected {4, 3, 3, 1} means
    // 4 and 3 for the first record, 3 and 1 for the second.
    counts.insert(counts.end(), {attacks, destroyed});
    percentages.push_back(percentage);
  }
  close_file(pc);
  EXPECT_EQ(names, (std::vector<std::string>{pad30("ACE"), pad30("SMITH, J.")}));
  EXPECT_EQ(counts, (std::vector<int16_t>{4, 3, 3, 1}));
  EXPECT_EQ(percentages, (std::vector<float>{75.0f, 33.33333f}));
}

TEST_F(FilesTest, WrittenRecordsReadBackWhole) {
  open_file(pc, kFileName, FileMode::output);
  // The values sit where a round trip could go wrong: a comma inside the name, which only the
  // quotes protect, a negative count, the largest int16_t, and a quotient with more digits than
  // the file keeps.
  write_record(pc, {"ACE, THE", int16_t{-7}, int16_t{32767}, static_cast<float>(100.0 / 7.0)});
  close_file(pc);
  open_file(pc, kFileName, FileMode::input);
  std::string got_name;
  int16_t attacks = 0, destroyed = 0;
  float percentage = 0;
  read_field(pc, got_name);
  read_field(pc, attacks);
  read_field(pc, destroyed);
  read_field(pc, percentage);
  EXPECT_EQ(at_end_of_file(pc), true_flag);
  close_file(pc);
  EXPECT_EQ(got_name, pad30("ACE, THE"));
  EXPECT_EQ(attacks, -7);
  EXPECT_EQ(destroyed, 32767);
  // The value that comes back is the float nearest to the seven digits written, not the quotient
  // that went in, so it is compared with 14.28571f and not with 100/7.
  EXPECT_EQ(percentage, 14.28571f);
}

}  // namespace
}  // namespace orvane::testing

namespace orvane::testing {
namespace {

// A number is read as it goes, keeping only its first significant digits and
// where its point falls: every text must read as the value its whole text has.
TEST(NumberFieldsReadAsTheirWholeText, WhateverTheirLength) {
  // These texts sit at the edges: halves that decide rounding to even (12.5 and 13.5), counts at
  // the limits of int16_t, leading zeros that must not use up the digits kept, unfinished
  // exponents, and exponents far outside the range of a float. 3.4028235677973366E38 lies just
  // below the midpoint between the largest float and 2 to the 128th, where rounding by way of a
  // double could end in infinity.
  std::vector<std::string> texts = {
      "0",
      "-0",
      "12.5",
      "13.5",
      "-32768.4",
      "32767.5",
      "0.5",
      "1.5E1",
      "00000000000000012",
      ".000000000000000000000000000000000000000000001401298464324817",
      "3.4028235677973366E38",
      "1e",
      "1e+",
      "E5",
      ".",
      "-",
      "+7",
      "12abc",
      "1.2.3",
      "2.5D0",
      "1E-1000000000",
      "1E1000000000",
  };
  // The seed is fixed and the standard defines this generator's sequence exactly. Taking
  // remainders instead of a library distribution keeps the texts the same on every platform, so a
  // failure can be repeated.
  std::mt19937 random(7);
  const char alphabet[] = "0123456789.eE+-";
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    // One text in ten has up to 600 characters, far more than the digits a number can use; the
    // others have up to 30.
    const size_t length = 1 + random() % (i % 10 == 0 ? 600 : 30);
    // The digits come first in the alphabet, so a remainder of 10 gives digits only and 15 gives
    // points, exponent letters and signs too. Those can fall only among the first five characters,
    // which leaves a long run of digits behind them.
    for (size_t j = 0; j < length; ++j) text += alphabet[random() % (j < 5 ? 15 : 10)];
    texts.push_back(text);
  }
  // Halfway cases beyond the digits kept: a 5 followed by zeros and a last 1.
  texts.push_back("0.5" + std::string(400, '0') + "1");
  // An exact half however many zeros follow it, so as a count it goes to the even 2. The text
  // before it is more than a half by its very last digit and must go up to 1.
  texts.push_back("2.5" + std::string(400, '0'));
  texts.push_back("1.00000005960464477539062" + std::string(300, '0') + "1");
  for (const std::string& text : texts) {
    // The text stands twice because one reader takes it first as a count and then as a real. The
    // count read must therefore use up exactly its own field even when it fails, or the real would
    // be read from the wrong place.
    const std::string line = text + "," + text + "\r\n";
    FieldReader reader{line};
    int16_t count = 0;
    const ReadFailure count_read = read_integer_field(reader, count);
    const std::optional<int16_t> expected_count = count_value(text);
    // The reader has to fail for just those texts for which the reference finds no count, and the
    // value is compared only where there is one.
    EXPECT_EQ(count_read.failed(), !expected_count.has_value()) << text;
    if (expected_count) {
      EXPECT_EQ(count, *expected_count) << text;
    }
    float real = 0;
    const ReadFailure real_read = read_real_field(reader, real);
    const float expected_real = real_value(text);
    // A real read fails exactly when the whole text's value is too large for a float, which the
    // reference reports as infinity.
    EXPECT_EQ(real_read.failed(), std::isinf(expected_real)) << text;
    if (!real_read.failed()) {
      // Comparing the bits tells -0 from 0, which == treats as equal; the text "-0" depends on
      // this.
      EXPECT_EQ(std::bit_cast<uint32_t>(real), std::bit_cast<uint32_t>(expected_real)) << text;
    }
  }
}

}  // namespace
}  // namespace orvane::testing
