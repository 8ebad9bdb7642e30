// The SGR sequences of the terminal layer, byte for byte, one write per sequence; a failing
// stream raises IOError; isatty answers for terminals, pipes and files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qor/harness/report/detail/terminal.hpp"
#include "qor/runtime/exceptions.hpp"
#include "support/captured_stream.hpp"
#include "tests/support/descriptors.hpp"

namespace {

using qor::harness::ForegroundColor;
using qor::harness::Style;
using qor::harness::testing_support::CapturedStream;

// Puts hand-written escape sequences against what the terminal functions return or write. The two
// table tests loop over local rows, with SCOPED_TRACE naming the row in a failure, and text
// written to a stream is read back through CapturedStream. The other two tests use real
// descriptors, because a refused write and a terminal can't be imitated by captured text.
TEST(TerminalTest, AnsiStyleCodes) {
  struct Row {
    std::int64_t code;
    std::string sequence;
  };
  const std::vector<Row> rows = {{0, "\x1b[0m"},   {1, "\x1b[1m"},   {31, "\x1b[31m"},
                                 {34, "\x1b[34m"}, {97, "\x1b[97m"}, {107, "\x1b[107m"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(qor::harness::ansiStyleCode(row.code), row.sequence);
  }
}

TEST(TerminalTest, WrittenSequences) {
  struct Row {
    std::string name;
    // A plain function pointer is enough because the row lambdas capture nothing; one with a
    // capture would not convert to it.
    void (*write)(std::FILE*);
    std::string bytes;
  };
  const std::vector<Row> rows = {
      {"bold", [](std::FILE* s) { qor::harness::setStyle(s, {Style::Bright}); }, "\x1b[1m"},
      {"bold and underscore in ascending order",
       [](std::FILE* s) {
         // Underscore is named first on purpose: the expected bytes still have 1 before 4, so the
         // output must not follow the order of the braces.
         qor::harness::setStyle(s, {Style::Underscore, Style::Bright});
       },
       "\x1b[1m\x1b[4m"},
      {"no style", [](std::FILE* s) { qor::harness::setStyle(s, {}); }, ""},
      {"red", [](std::FILE* s) { qor::harness::setForegroundColor(s, ForegroundColor::Red); },
       "\x1b[31m"},
      {"green", [](std::FILE* s) { qor::harness::setForegroundColor(s, ForegroundColor::Green); },
       "\x1b[32m"},
      {"yellow", [](std::FILE* s) { qor::harness::setForegroundColor(s, ForegroundColor::Yellow); },
       "\x1b[33m"},
      {"blue", [](std::FILE* s) { qor::harness::setForegroundColor(s, ForegroundColor::Blue); },
       "\x1b[34m"},
      {"bright red",
       [](std::FILE* s) { qor::harness::setForegroundColor(s, ForegroundColor::Red, true); },
       "\x1b[91m"},
      {"reset", [](std::FILE* s) { qor::harness::resetAttributes(s); }, "\x1b[0m"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Made anew for each row, so text() holds this row's bytes alone and the "no style" row can
    // expect an empty string.
    CapturedStream captured;
    row.write(captured.stream());
    EXPECT_EQ(captured.text(), row.bytes);
  }
}

TEST(TerminalTest, FailingStreamRaisesIOError) {
  // Opening /dev/full succeeds; the device refuses only when bytes are written to it.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Unbuffered, so the write itself meets the device's refusal.
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_THROW(qor::harness::setStyle(full, {Style::Bright}), qor::runtime::IOError);
  // The stream has already failed once here, and the second call must raise on its own account.
  EXPECT_THROW(qor::harness::resetAttributes(full), qor::runtime::IOError);
  std::fclose(full);
}

TEST(TerminalTest, IsattyTellsTerminalsFromPipesAndFiles) {
  const qor::testing::DescriptorPair terminal = qor::testing::openTerminal();
  const qor::testing::DescriptorPair pipe = qor::testing::openPipe();
  // fclose also closes the descriptor under a stream, so each stream gets a duplicate and the
  // pair's own descriptor stays open.
  std::FILE* terminalStream = ::fdopen(::dup(terminal.writeEnd.get()), "w");
  std::FILE* pipeStream = ::fdopen(::dup(pipe.writeEnd.get()), "w");
  CapturedStream file;
  ASSERT_NE(terminalStream, nullptr);
  ASSERT_NE(pipeStream, nullptr);
  EXPECT_TRUE(qor::harness::isatty(terminalStream));
  EXPECT_FALSE(qor::harness::isatty(pipeStream));
  EXPECT_FALSE(qor::harness::isatty(file.stream()));
  std::fclose(terminalStream);
  std::fclose(pipeStream);
}

}  // namespace
