// The runner's trace lines.

#include "platform/pc/trace.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <string>

namespace orvane {
namespace {

// What the trace wrote so far, read back without closing the sink.
std::string written(std::FILE* sink) {
  std::string text;
  // The stream is open for both writing and reading, and C asks for a reposition between the two;
  // the rewind also flushes what is still buffered. Reading on to the end leaves the position
  // there, so later lines append.
  std::rewind(sink);
  // An int, so that a byte 0xFF is told apart from EOF.
  for (int c; (c = std::fgetc(sink)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

class TraceLine : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_ = std::tmpfile();
    ASSERT_NE(sink_, nullptr);
    trace_.set_sink(sink_);
  }
  void TearDown() override { std::fclose(sink_); }
  std::FILE* sink_ = nullptr;
  Trace trace_;
};

TEST_F(TraceLine, IsOneJsonObjectWrittenWhenTheLineEnds) {
  {
    // Named, so that the line lives to the closing brace; the unnamed ones below end at their
    // semicolon.
    Trace::Line line = trace_.event("frame");
    line.field("n", 12).field("height", 0.1f).field("assessment", "HIT");
    EXPECT_EQ(written(sink_), "");  // nothing until the line is complete
  }
  trace_.event("picture").field("p", {1.5f, -2.0f, 100.0f});
  trace_.event("escape");
  EXPECT_EQ(written(sink_),
            "{\"event\":\"frame\",\"n\":12,\"height\":0.100000001,\"assessment\":\"HIT\"}\n"
            "{\"event\":\"picture\",\"p\":[1.5,-2,100]}\n"
            "{\"event\":\"escape\"}\n");
}

TEST_F(TraceLine, EscapesWhatJsonCannotHoldPlain) {
  // The length is given by hand: nine bytes, the last 0xE9, which comes out as the code point of
  // the same number.
  trace_.event("s").field("name", std::string_view("a\"b\\c\nd\x01\xe9", 9));
  EXPECT_EQ(written(sink_), "{\"event\":\"s\",\"name\":\"a\\\"b\\\\c\\nd\\u0001\\u00e9\"}\n");
}

TEST_F(TraceLine, AnEmptyListIsAnEmptyArray) {
  trace_.event("e").field("list", std::initializer_list<float>{});
  EXPECT_EQ(written(sink_), "{\"event\":\"e\",\"list\":[]}\n");
}

TEST(TraceReal, ReadsBackAsTheSame32BitValue) {
  // 16777217 is 2^24 + 1, which a float cannot hold: it is 16777216 before the trace sees it.
  for (float v : {0.1f, 1.0f / 3.0f, 43201.96f, -4224.71875f, 1e-30f, 3.4028235e38f, 16777217.0f,
                  0.0f, 50.0f, 33.333332f}) {
    const std::string text = trace_real(v);
    float back = 0;
    // Parsed straight into a float, so no rounding through double can hide a lost digit.
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(back, v) << text;
    EXPECT_EQ(text.find(' '), std::string::npos);
  }
  EXPECT_EQ(trace_real(50.0f), "50");
  EXPECT_EQ(trace_real(33.333332f), "33.3333321");
}

// Switched off, the trace writes nowhere: neither to the sink it had, nor to
// the program's output.
TEST_F(TraceLine, SwitchedOffWritesNothing) {
  trace_.event("before");
  trace_.set_sink(nullptr);
  EXPECT_FALSE(trace_.enabled());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  trace_.event("frame").field("n", 1).field("x", 2.0f).field("s", "t").field("l", {1.0f});
  Trace never_on;
  never_on.event("frame").field("n", 2);
  // Flushes all output streams, so text still buffered would reach the captures before they are
  // compared.
  std::fflush(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(written(sink_), "{\"event\":\"before\"}\n");
}

}  // namespace
}  // namespace orvane
