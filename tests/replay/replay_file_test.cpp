// The replay file's own rules: what the writer writes reads back as the same
// calls, and a file of another format, a damaged line or a cut end is told
// apart from a whole recording.

#include "platform/formats/replay_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay/replay_records.h"

namespace orvane {
namespace {

// A call that brought nothing: the other fields keep their defaults, and the helpers below fill in
// what they need.
ReplayRecord call(ReplayCall c) {
  ReplayRecord r;
  r.call = c;
  return r;
}

// The time is the step since the reading before, in microseconds, not a time since the start.
ReplayRecord reading(int64_t delta_us) {
  ReplayRecord r = call(ReplayCall::read_time);
  r.delta_us = delta_us;
  return r;
}

// A call that was answered with something: the moment, the keys in order and, if given, the status
// with which the session was asked to end.
ReplayRecord keyed(ReplayCall c, int64_t stamp, std::vector<PcKey> keys,
                   std::optional<int> end = std::nullopt) {
  ReplayRecord r = call(c);
  r.stamp_us = stamp;
  r.keys = std::move(keys);
  r.end_status = end;
  return r;
}

ReplayHeader window_header() {
  ReplayHeader h;
  h.program_version = "1.0.0";
  h.offers_mode[0] = false;  // no mode 9
  h.offers_80_columns_in_mode_1 = true;
  h.counting_takes_time = true;
  h.full_buffer_loses_keys = true;
  // A value that needs nearly all the digits of a double, so a header that rounds would be
  // noticed.
  h.start_time_of_day = 59733.866635944003;
  // The length is given because the bytes matter, not the text: fifteen characters up to the
  // Ctrl-Z, and the literal's closing zero as the sixteenth.
  h.scores = std::string("\"ACE\",2,1,50\r\n\x1a", 16);
  return h;
}

// The calls, one a line, as the replay device meets them: repetitions
// unrolled, readings as times since start.
std::vector<std::string> unrolled(const ReplayLog& log) {
  std::vector<std::string> calls;
  std::vector<const ReplayRecord*> plain;  // the calls a repetition may repeat
  int64_t time = 0;
  // Writes one call as its letter and what it brought: "t 1000" for a reading, "i 0/72 121/21" for
  // two keys as code and scan, "n !0" for an end. Readings add to the running time, so repeated
  // ones move it on as well.
  auto one = [&](const ReplayRecord& r) {
    std::string line(1, static_cast<char>(r.call));
    if (r.call == ReplayCall::read_time) line += " " + std::to_string(time += r.delta_us);
    for (const PcKey k : r.keys)
      line += " " + std::to_string(k.code) + "/" + std::to_string(k.scan);
    if (r.end_status) line += " !" + std::to_string(*r.end_status);
    calls.push_back(line);
  };
  // Held by name because the pointers in plain lead into it; it is const, so it does not grow and
  // move its elements.
  const std::vector<ReplayRecord> records = testing::records_of(log);
  for (const ReplayRecord& r : records) {
    if (r.repeat_lines == 0) {
      one(r);
      plain.push_back(&r);
      continue;
    }
    for (uint32_t i = 0; i < r.repeat_times; ++i) {
      // Repeats the last lines once more per round, on top of the time they were already listed:
      // two lines and a count of 499 make 2 + 998 = 1000 calls. There must be at least
      // repeat_lines plain calls, as the subtraction is unsigned.
      for (size_t k = plain.size() - r.repeat_lines; k < plain.size(); ++k) one(*plain[k]);
    }
    // The next repetition starts from the lines after this one and does not reach back over it.
    plain.clear();
  }
  return calls;
}

// A whole file as text. Without an end status there is no closing line, as in a session that was
// killed.
std::string written(const ReplayHeader& h, const std::vector<ReplayRecord>& calls,
                    std::optional<int> end = 0) {
  ReplayWriter w;
  for (const ReplayRecord& r : calls) w.add(r);
  if (end) w.add_end(*end);
  return replay_header_text(h) + w.take();
}

TEST(ReplayFile, TheHeaderReadsBackAsItWasWritten) {
  const ReplayHeader h = window_header();
  const ReplayParse p = parse_replay(written(h, {}));
  ASSERT_TRUE(p.ok()) << p.error;
  const ReplayHeader& back = p.log.header;
  EXPECT_EQ(back.program_version, "1.0.0");
  EXPECT_FALSE(back.offers_mode[0]);
  EXPECT_TRUE(back.offers_mode[1] && back.offers_mode[2] && back.offers_mode[3]);
  EXPECT_TRUE(back.offers_80_columns_in_mode_1);
  EXPECT_TRUE(back.counting_takes_time);
  EXPECT_TRUE(back.full_buffer_loses_keys);
  // The start's time of day to the last bit: it anchors the clock and seeds the scenarios.
  EXPECT_EQ(back.start_time_of_day, h.start_time_of_day);
  ASSERT_TRUE(back.scores.has_value());
  EXPECT_EQ(*back.scores, *h.scores);  // a Ctrl-Z and CR LF included
  EXPECT_EQ(p.log.end_status, 0);
}

TEST(ReplayFile, AMissingAndAnEmptyTableAreTwoThings) {
  ReplayHeader h = window_header();
  h.scores.reset();
  // No table is written as a dash, so that an empty one can be written in another way and come
  // back as an empty string.
  EXPECT_NE(written(h, {}).find("\nscores -\n"), std::string::npos);
  EXPECT_FALSE(parse_replay(written(h, {})).log.header.scores.has_value());
  h.scores = "";
  const ReplayParse empty = parse_replay(written(h, {}));
  ASSERT_TRUE(empty.ok()) << empty.error;
  ASSERT_TRUE(empty.log.header.scores.has_value());
  EXPECT_EQ(*empty.log.header.scores, "");
}

TEST(ReplayFile, CallsAndTheirAnswersReadBackInOrder) {
  const std::vector<ReplayRecord> calls = {
      reading(1000),
      call(ReplayCall::collect_input),
      keyed(ReplayCall::wait_idle, 2500000, {PcKey{0, 72}, PcKey{'y', 21}}),
      reading(0),
      call(ReplayCall::present),
      keyed(ReplayCall::wait_for_tick, 2600000, {}, 0),
  };
  const ReplayParse p = parse_replay(written(window_header(), calls));
  ASSERT_TRUE(p.ok()) << p.error;
  // The second reading has a step of 0 and so shows 1000 again. The stamps are not part of these
  // lines, so one is checked on its own below.
  EXPECT_EQ(unrolled(p.log),
            (std::vector<std::string>{"t 1000", "c", "i 0/72 121/21", "t 1000", "p", "n !0"}));
  EXPECT_EQ(testing::records_of(p.log)[2].stamp_us, 2500000);
}

TEST(ReplayFile, ABusyWaitTakesAFewBytesAndUnrollsToEveryCall) {
  // A frame's wait in the runner: the clock read, the tick waited for, again and again.
  std::vector<ReplayRecord> calls;
  for (int i = 0; i < 500; ++i) {
    calls.push_back(reading(1000));
    calls.push_back(call(ReplayCall::wait_for_tick));
  }
  // Two reads that brought nothing and one with a key: the third differs from them and has to stay
  // a line of its own.
  calls.push_back(call(ReplayCall::collect_input));
  calls.push_back(call(ReplayCall::collect_input));
  calls.push_back(keyed(ReplayCall::collect_input, 7, {PcKey{27, 1}}));
  const std::string text = written(window_header(), calls);
  // A thousand waiting calls and three reads in under 40 bytes, which holds only if the writer
  // folds the rounds into repetitions.
  EXPECT_LT(text.size() - replay_header_text(window_header()).size(), 40u) << text;
  const ReplayParse p = parse_replay(text);
  ASSERT_TRUE(p.ok()) << p.error;
  const std::vector<std::string> back = unrolled(p.log);
  ASSERT_EQ(back.size(), calls.size());
  EXPECT_EQ(back[0], "t 1000");
  // Even places hold readings: 998 is the 500th, and 500 steps of 1000 make 500000. Each round of
  // the repetition has to add its step.
  EXPECT_EQ(back[998], "t 500000");
  EXPECT_EQ(back[999], "n");
  EXPECT_EQ(back[1002], "c 27/1");
}

TEST(ReplayFile, ARepetitionBrokenMidRoundKeepsItsOrder) {
  // t n t n t, then a key: the last reading belongs to no whole round.
  const std::vector<ReplayRecord> calls = {
      reading(5), call(ReplayCall::wait_for_tick),
      reading(5), call(ReplayCall::wait_for_tick),
      reading(5), keyed(ReplayCall::collect_input, 1, {PcKey{'n', 49}})};
  // The third reading must come out after both whole rounds and before the key; 5, 10 and 15 show
  // that no step was lost or counted twice.
  const ReplayParse p = parse_replay(written(window_header(), calls));
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_EQ(unrolled(p.log),
            (std::vector<std::string>{"t 5", "n", "t 10", "n", "t 15", "c 110/49"}));
}

TEST(ReplayFile, APictureBelongsToTheCallItWasSavedIn) {
  ReplayWriter w;
  w.add(call(ReplayCall::wait_idle));
  w.add(call(ReplayCall::wait_idle));
  w.add(call(ReplayCall::wait_idle));
  // Ends the run of equal waits. If the fourth joined the repetition, the picture would seem to be
  // saved one wait later.
  w.add_picture("orvane-001.png");
  w.add(call(ReplayCall::wait_idle));
  w.add_end(0);
  const ReplayParse p = parse_replay(replay_header_text(window_header()) + w.take());
  ASSERT_TRUE(p.ok()) << p.error;
  // The third wait carries it, and the fourth is a wait of its own.
  ASSERT_EQ(testing::records_of(p.log).size(), 3u);
  // The first wait stands as a line, and this record repeats it twice, which makes the three waits
  // before the picture.
  EXPECT_EQ(testing::records_of(p.log)[1].repeat_times, 2u);
  EXPECT_EQ(testing::records_of(p.log)[1].pictures, std::vector<std::string>{"orvane-001.png"});
  EXPECT_TRUE(testing::records_of(p.log)[2].plain());
}

TEST(ReplayFile, ReadingsHeldToMicrosecondsComeBackExactly) {
  for (const double t : {0.0, 0.001, 1.0 / 3, 12.345678, 3599.999999, 86399.5}) {
    const double held = replay_seconds(replay_microseconds(t));
    // Held once, a time must not move when it is held again, or a replayed reading would drift
    // from the recorded one. A third of a second becomes 333333 microseconds and stays there.
    EXPECT_EQ(replay_seconds(replay_microseconds(held)), held) << t;
    EXPECT_NEAR(held, t, 0.5e-6) << t;
  }
  // The runner's simulated milliseconds are whole microseconds already.
  EXPECT_EQ(replay_seconds(replay_microseconds(static_cast<double>(51002000) / 1e6)), 51.002);
  // A time before the start is held at 0, so the count is not negative.
  EXPECT_EQ(replay_microseconds(-1), 0);
}

TEST(ReplayFile, ACallMayBringAsManyKeysAsTheScriptPressedAtOnce) {
  // A script's `type` of 300 letters arrives in one keyboard read.
  std::vector<PcKey> keys(300, PcKey{'x', 45});
  const ReplayParse p =
      parse_replay(written(window_header(), {keyed(ReplayCall::collect_input, 3000, keys)}));
  ASSERT_TRUE(p.ok()) << p.error;
  ASSERT_EQ(testing::records_of(p.log).size(), 1u);
  EXPECT_EQ(testing::records_of(p.log)[0].keys.size(), 300u);
}

TEST(ReplayFile, AFileCutShortPlaysUpToItsLastWholeLine) {
  std::vector<ReplayRecord> calls = {reading(1000), call(ReplayCall::collect_input),
                                     keyed(ReplayCall::wait_for_key, 9, {PcKey{'n', 49}}),
                                     reading(2000)};
  const std::string whole = written(window_header(), calls, std::nullopt);
  // Killed after a whole line: every call is there, the end is not.
  const ReplayParse killed = parse_replay(whole);
  ASSERT_TRUE(killed.ok()) << killed.error;
  // A missing end is no error: the parse succeeds, and the empty status is what tells a killed
  // session from a finished one.
  EXPECT_FALSE(killed.log.end_status.has_value());
  EXPECT_EQ(testing::records_of(killed.log).size(), 4u);
  // Cut inside the last line: that line is dropped, not misread ("t 2" for "t 2000").
  const ReplayParse cut = parse_replay(whole.substr(0, whole.size() - 4));
  ASSERT_TRUE(cut.ok()) << cut.error;
  EXPECT_EQ(testing::records_of(cut.log).size(), 3u);
  EXPECT_EQ(cut.log.last_line, killed.log.last_line - 1);
}

// A text the parser must refuse and the part of its message that names the line and the reason.
struct BadFile {
  const char* what;
  std::string text;
  const char* error;  // a part of the message
};

void PrintTo(const BadFile& b, std::ostream* os) {
  *os << b.what;
}

class RefusedReplay : public ::testing::TestWithParam<BadFile> {};

TEST_P(RefusedReplay, IsRefusedWithTheLineAndWhy) {
  const ReplayParse p = parse_replay(GetParam().text);
  EXPECT_FALSE(p.ok());
  EXPECT_NE(p.error.find(GetParam().error), std::string::npos) << p.error;
}

const std::string kHead =
    "orvane-replay 1\nprogram 1.0.0\nadapter 9 2 1 0 80\ndevice counting\nstart 43200\n"
    "scores -\n";

// Some rows sit just past a limit: 86400 is one second more than a day's last, "2241" is two bytes
// where three are announced, and 300 is above 255. A repetition is refused with nothing before it,
// over a call that brought a key, and over three lines.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedReplay,
    ::testing::Values(
        BadFile{"another_version", "orvane-replay 2\n" + kHead.substr(16),
                "line 1: a replay of format 2; this program plays format 1 only"},
        BadFile{"no_replay", "\"ACE\",2,1,50\r\n", "line 1: not a replay"},
        BadFile{"empty", "", "line 1: the file ends inside its header"},
        BadFile{"cut_in_header", kHead.substr(0, 40), "the file ends inside its header"},
        BadFile{"unknown_mode", "orvane-replay 1\nprogram 1\nadapter 9 7\n",
                "line 3: no such mode: 7"},
        BadFile{"start_past_midnight",
                "orvane-replay 1\nprogram 1\nadapter 9\ndevice\nstart 86400\nscores -\n",
                "line 5: the start is seconds of the day"},
        BadFile{"table_short_of_its_size",
                "orvane-replay 1\nprogram 1\nadapter 9\ndevice\nstart 0\nscores 3 2241\n",
                "line 6: the score table should have 3 bytes, has 2"},
        BadFile{"table_not_hex",
                "orvane-replay 1\nprogram 1\nadapter 9\ndevice\nstart 0\nscores 1 zz\n",
                "line 6: the score table's bytes are not hex"},
        BadFile{"unknown_call", kHead + "t 5\nq\n", "line 8: no such call: q"},
        BadFile{"reading_without_time", kHead + "t\n", "line 7: a clock reading needs"},
        BadFile{"reading_going_back", kHead + "t -5\n", "line 7: a clock reading needs"},
        BadFile{"key_not_hex", kHead + "c @5 00zz\n", "line 7: not a key: 00zz"},
        BadFile{"keys_without_time", kHead + "c 0048\n",
                "line 7: what a call brought begins with @"},
        BadFile{"end_status_too_big", kHead + "c @5 !300\n", "line 7: an end's status is 0 to 255"},
        BadFile{"repetition_of_nothing", kHead + "= 1 5\n", "line 7: \"= LINES TIMES\""},
        BadFile{"repetition_of_keys", kHead + "c @5 0048\n= 1 5\n", "line 8: \"= LINES TIMES\""},
        BadFile{"repetition_of_three", kHead + "c\nc\nc\n= 3 5\n", "line 10: \"= LINES TIMES\""},
        BadFile{"picture_out_of_the_folder", kHead + "c\ns ../../.bashrc\n",
                "line 8: a picture the game saves is named orvane-001.png to orvane-999.png, "
                "not ../../.bashrc"},
        BadFile{"picture_before_any_call", kHead + "s orvane-001.png\n",
                "line 7: a picture's name after a call expected"},
        BadFile{"lines_after_the_end", kHead + "c\nx 0\nc\n",
                "line 9: nothing comes after the session's end"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace orvane
