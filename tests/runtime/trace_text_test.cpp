// Traceback texts: entry lines and their padding, re-raise blocks, the current-stack text with
// its 128-slot cut, and the fixed buffer of the signal handler giving the same text.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qor/runtime/detail/trace_lines.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/trace_text.hpp"
#include "tests/runtime/frame_chain.hpp"
#include "tests/support/gcc_bug_105651.hpp"

namespace qor::runtime {
namespace {

using testing::FrameChain;

// The label becomes the suffix of the generated test name, so it must be unique and hold only
// letters, digits or underscores.
struct LineCase {
  const char* label;
  TraceEntry entry;
  std::string expected;
};

class TraceLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(TraceLineTest, FormatsOneEntry) {
  const LineCase& c = GetParam();
  std::string text;
  appendTraceText(text, {c.entry});
  EXPECT_EQ(text, c.expected);
}

// The cases walk round the padding rule: a location is filled with spaces to 25 characters, but at
// least one space always follows it. A path of 20 characters plus "(7)" makes 23 and gets two
// spaces; 24 and 25 both get one, so from 25 on the name moves right. A missing name still leaves
// the padding, and a line number of zero or below drops the parentheses.
INSTANTIATE_TEST_SUITE_P(
    Entries, TraceLineTest,
    ::testing::Values(
        // 14-character location: 11 spaces bring the name to column 25.
        LineCase{
            "TenCharPath", {"doRadar", 12, "0123456789"}, "0123456789(12)           doRadar\n"},
        LineCase{
            "LineZeroHasNoNumber", {"init", 0, "0123456789"}, "0123456789               init\n"},
        LineCase{"NegativeLineHasNoNumber",
                 {"init", -3, "0123456789"},
                 "0123456789               init\n"},
        LineCase{"LocationOf23GetsTwoSpaces",
                 {"p", 7, "abcdefghijklmnopqrst"},
                 "abcdefghijklmnopqrst(7)  p\n"},
        LineCase{"LocationOf24GetsOneSpace",
                 {"p", 7, "abcdefghijklmnopqrstu"},
                 "abcdefghijklmnopqrstu(7) p\n"},
        LineCase{"LocationOf25GetsOneSpace",
                 {"p", 7, "abcdefghijklmnopqrstuv"},
                 "abcdefghijklmnopqrstuv(7) p\n"},
        LineCase{"LongPathGetsOneSpace",
                 {"ensureInitialized", 123, "/work/main/harness/unittest.cpp"},
                 "/work/main/harness/unittest.cpp(123) ensureInitialized\n"},
        LineCase{"NullNameAddsNothing", {nullptr, 4, "x.cpp"}, "x.cpp(4)                 \n"},
        LineCase{"NullFileAddsNothing", {"p", 4, nullptr}, "(4)                      p\n"},
        LineCase{"LargestLine", {"p", INT64_MAX, "x.cpp"}, "x.cpp(9223372036854775807) p\n"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.label; });

// A block marker is an entry with null name and file whose line field holds a special value. It
// must print as a bracket line and not go through the usual location and padding format.
TEST(TraceText, ReraiseBlockIsBracketedOnLinesOfItsOwn) {
  const std::vector<TraceEntry> trace = {
      {"outer", 3, "a.cpp"}, {"inner", 9, "a.cpp"},    {nullptr, ReraiseBlockStart, nullptr},
      {"outer", 3, "a.cpp"}, {"handler", 20, "b.cpp"}, {nullptr, ReraiseBlockEnd, nullptr},
  };
  std::string text;
  appendTraceText(text, trace);
  EXPECT_EQ(text,
            "a.cpp(3)                 outer\n"
            "a.cpp(9)                 inner\n"
            "[[reraised from:\n"
            "a.cpp(3)                 outer\n"
            "b.cpp(20)                handler\n"
            "]]\n");
}

TEST(TraceText, EmptyTraceAndNullExceptionGiveNothing) {
  EXPECT_EQ(getStackTrace(nullptr), "");
  // The exception is built but never raised, so it carries no trace, and the result is empty text
  // without even a heading.
  const ValueError noTrace("recorded nowhere");
  EXPECT_EQ(getStackTrace(&noTrace), "");
}

// The expected current-stack texts of a FrameChain: every frame, or the 31 outermost, the
// omission marker and the 96 innermost.
std::string chainLine(std::size_t i) {
  // Frame names count from 0 and lines from 1, so index 0 gives "chain.cpp(1)", 13 spaces and
  // "f0". The subtraction below is unsigned and would wrap for a location over 25 characters; the
  // longest used here, "chain.cpp(2001)", has 15.
  const std::string location = "chain.cpp(" + std::to_string(i + 1) + ")";  // under 25 chars
  return location + std::string(25 - location.size(), ' ') + "f" + std::to_string(i) + "\n";
}

std::string chainText(std::size_t count) {
  std::string text = "Traceback (most recent call last)\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += chainLine(i);
  }
  return text;
}

// Valid only for a count above 128. The 128 slots are 31 outer frames, one marker and 96 inner
// frames, so 127 frames are shown and count - 127 are omitted. For 129 the second loop starts at
// index 33, which leaves out f31 and f32.
std::string cutChainText(std::size_t count) {
  std::string text = "Traceback (most recent call last)\n";
  for (std::size_t i = 0; i < 31; ++i) {
    text += chainLine(i);
  }
  QOR_GCC_BUG_105651_BEGIN
  text += "(" + std::to_string(count - 127) + " calls omitted) ...\n";
  QOR_GCC_BUG_105651_END
  for (std::size_t i = count - 96; i < count; ++i) {
    text += chainLine(i);
  }
  return text;
}

TEST(CurrentStackText, NoFrameSaysSo) {
  const FrameChain none(0);
  std::string text;
  rawWriteStackTrace(text);
  EXPECT_EQ(text, "No stack traceback available\n");
}

TEST(CurrentStackText, ShortStackIsShownWholeOutermostFirst) {
  const FrameChain chain(3);
  std::string text;
  rawWriteStackTrace(text);
  EXPECT_EQ(text,
            "Traceback (most recent call last)\n"
            "chain.cpp(1)             f0\n"
            "chain.cpp(2)             f1\n"
            "chain.cpp(3)             f2\n");
}

// The largest stack without a cut: every slot holds a frame and no marker is needed.
TEST(CurrentStackText, StackOf128IsShownWhole) {
  const FrameChain chain(128);
  std::string text;
  rawWriteStackTrace(text);
  EXPECT_EQ(text, chainText(128));
}

// One frame over the limit costs two, because the marker takes a slot as well.
TEST(CurrentStackText, StackOf129KeepsOutermost31AndInnermost96) {
  const FrameChain chain(129);
  std::string text;
  rawWriteStackTrace(text);
  EXPECT_NE(text.find("(2 calls omitted) ...\n"), std::string::npos);
  EXPECT_EQ(text, cutChainText(129));
}

TEST(CurrentStackText, StackAtTheDepthLimitOmits1874) {
  const FrameChain chain(2001);
  std::string text;
  rawWriteStackTrace(text);
  // The literal checks the number on its own, since cutChainText works it out by formula: 2001 -
  // 127 = 1874.
  EXPECT_NE(text.find("(1874 calls omitted) ...\n"), std::string::npos);
  EXPECT_EQ(text, cutChainText(2001));
}

TEST(FixedText, GivesTheSameTextAsAString) {
  const FrameChain chain(2001);
  std::string expected;
  rawWriteStackTrace(expected);
  // The 100 spare bytes keep the capacity from cutting the text, so any difference comes from the
  // formatting.
  std::vector<char> buffer(expected.size() + 100);
  FixedText text{buffer.data(), buffer.size()};
  appendFrameStack(text, framePtr);
  EXPECT_EQ(text.view(), expected);
}

TEST(FixedText, CutsOffAtItsCapacityWithoutOverrun) {
  const FrameChain chain(200);
  std::string expected;
  rawWriteStackTrace(expected);
  // The 200 frames give 127 frame lines of at least 28 characters, over 3,500 in all, so a
  // capacity of 1000 is sure to cut the text.
  constexpr std::size_t Capacity = 1000;
  // The 16 extra bytes are a guard area: FixedText is told only of the first 1000, so a write past
  // its capacity would change a '#' and fail the last check.
  std::vector<char> buffer(Capacity + 16, '#');
  FixedText text{buffer.data(), Capacity};
  appendFrameStack(text, framePtr);
  EXPECT_EQ(text.view(), expected.substr(0, Capacity));
  EXPECT_EQ(std::string(buffer.begin() + Capacity, buffer.end()), std::string(16, '#'));
}

}  // namespace
}  // namespace qor::runtime
