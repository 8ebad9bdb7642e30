// The progress line of a program on qor::harness_main, with its delay at 0 so that every run
// shows it: on a terminal it is drawn in place ("\r", the text, an erase to the end of the line),
// erased before every line of the report and gone before the closing summary, coloured only
// when the console is; with workers it names each running test; off, or in a pipe, it never
// appears and the report is the one without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "golden.hpp"
#include "program_case.hpp"
#include "programs_under_test.hpp"
#include "text_difference.hpp"

namespace qor::e2e {
namespace {

constexpr std::string_view EraseToEnd = "\x1b[K";
const std::pair<std::string, std::string> AtOnce = {"QORTEST_PROGRESS", "0"};
const std::pair<std::string, std::string> NoColour = {"NO_COLOR", "1"};

struct Drawn {
  std::vector<std::string> lines;  // each draw's text; an erase is an empty one
  std::string rest;                // the output without them
  bool everyDrawReplaced = true;   // each shown line was erased or redrawn before anything else
};

// Takes every "\r" ... "\e[K" out of the output.
Drawn drawnLines(std::string_view out) {
  Drawn drawn;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t start = out.find('\r', at);
    if (start == std::string_view::npos) {
      drawn.rest += out.substr(at);
      break;
    }
    drawn.rest += out.substr(at, start - at);
    const std::size_t end = out.find(EraseToEnd, start);
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "a line start without an erase to the end: " << visible(out.substr(start));
      break;
    }
    const bool follows = !drawn.lines.empty() && !drawn.lines.back().empty();
    if (follows && start != at) {
      drawn.everyDrawReplaced = false;
    }
    drawn.lines.emplace_back(out.substr(start + 1, end - start - 1));
    at = end + EraseToEnd.size();
  }
  return drawn;
}

::testing::AssertionResult isGolden(std::string_view golden, std::string_view text) {
  const std::string difference = describeDifference(loadGolden(golden), text);
  if (difference.empty()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << difference;
}

TEST(Progress, OnATerminalDrawnInPlaceAndErasedBeforeEveryLine) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    const char* golden;
    const char* firstLine;
  };
  const std::vector<Case> cases = {
      {"passing",
       {AtOnce, NoColour},
       "user_program.pass.txt",
       "[0/12 done, 0 failed] running: shelf::checks in blocks and lambdas"},
      {"failing", {AtOnce, NoColour, {"USER_PROGRAM_FAIL", "1"}}, "user_program.fail.txt", nullptr},
      {"in two workers",
       {AtOnce, NoColour, {"QORTEST_JOBS", "2"}},
       "user_program.pass.txt",
       "[0/12 done, 0 failed] running: shelf::checks in blocks and lambdas, shelf::near"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildOutcome run =
        runChild({.program = UserProgram, .env = c.env, .stdoutKind = StdoutKind::Terminal});
    const Drawn drawn = drawnLines(run.out);
    EXPECT_TRUE(isGolden(c.golden, drawn.rest));
    ASSERT_GE(drawn.lines.size(), 2U);
    if (c.firstLine != nullptr) {
      EXPECT_EQ(drawn.lines.front(), c.firstLine);
    }
    EXPECT_TRUE(drawn.everyDrawReplaced) << visible(run.out);
    // Gone before the closing summary, and never back.
    EXPECT_EQ(drawn.lines.back(), "");
    const std::size_t summary = run.out.find("\n[Summary] ");
    ASSERT_NE(summary, std::string::npos);
    EXPECT_EQ(run.out.find('\r', summary), std::string::npos);
    EXPECT_EQ(run.out.find("\x1b[1m"), std::string::npos) << "no colour under NO_COLOR";
  }
}

// Each test as it starts, in one process as in one worker, whose parent draws the line while it
// waits and never for a test that it only reports: each line drawn once, then erased.
TEST(Progress, EachTestShownWhileItRuns) {
  const std::vector<std::string> tests = {"shelf::checks in blocks and lambdas",
                                          "shelf::near",
                                          "shelf::size and emptiness",
                                          "shelf::found items",
                                          "shelf::raised errors",
                                          "shelf::a require ends the test",
                                          "shelf::first on a line",
                                          "shelf::second on a line",
                                          "values::numbers",
                                          "values::bool, characters and strings",
                                          "values::pointers, enums and user types",
                                          "values::hard to split"};
  std::vector<std::string> lines;
  for (std::size_t done = 0; done < tests.size(); ++done) {
    lines.push_back("[" + std::to_string(done) + "/12 done, 0 failed] running: " + tests[done]);
    lines.emplace_back();
  }
  for (const char* jobs : {"", "1"}) {
    SCOPED_TRACE(jobs);
    std::vector<std::pair<std::string, std::string>> env = {AtOnce, NoColour};
    if (*jobs != '\0') {
      env.emplace_back("QORTEST_JOBS", jobs);
    }
    const ChildOutcome run =
        runChild({.program = UserProgram, .env = env, .stdoutKind = StdoutKind::Terminal});
    EXPECT_EQ(drawnLines(run.out).lines, lines) << visible(run.out);
  }
}

TEST(Progress, FailuresSoFarCounted) {
  const ChildOutcome run = runChild({.program = UserProgram,
                                     .args = {"shelf::*"},
                                     .env = {AtOnce, NoColour, {"USER_PROGRAM_FAIL", "1"}},
                                     .stdoutKind = StdoutKind::Terminal});
  const Drawn drawn = drawnLines(run.out);
  // Every test of the suite fails on purpose.
  EXPECT_NE(std::find(drawn.lines.begin(), drawn.lines.end(),
                      "[3/8 done, 3 failed] running: shelf::found items"),
            drawn.lines.end())
      << visible(run.out);
}

TEST(Progress, ColouredWithTheConsole) {
  const ChildOutcome run =
      runChild({.program = UserProgram, .env = {AtOnce}, .stdoutKind = StdoutKind::Terminal});
  EXPECT_NE(run.out.find("\r\x1b[1m\x1b[32m[0/12 done, 0 failed]\x1b[0m running: shelf::checks in "
                         "blocks and lambdas\x1b[K"),
            std::string::npos)
      << visible(run.out);
}

TEST(Progress, OffOnATerminalNeverDrawn) {
  for (const char* off : {"QORTEST_PROGRESS=off", "--progress=off"}) {
    SCOPED_TRACE(off);
    const std::string_view setting(off);
    const bool flag = setting.starts_with("--");
    const ChildOutcome run = runChild(
        {.program = UserProgram,
         .args = flag ? std::vector<std::string>{std::string(setting)} : std::vector<std::string>{},
         .env = flag ? std::vector<std::pair<std::string, std::string>>{NoColour}
                     : std::vector<std::pair<std::string, std::string>>{{"QORTEST_PROGRESS", "off"},
                                                                        NoColour},
         .stdoutKind = StdoutKind::Terminal});
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_TRUE(isGolden("user_program.pass.txt", run.out));
  }
}

// A fatal signal's report goes to standard error, after the line is erased; the report is the one
// without the line.
TEST(Progress, ErasedBeforeAnInterruptsReport) {
  const ChildOutcome run = runChild({.program = InterruptibleProgram,
                                     .env = {AtOnce, NoColour},
                                     .stdoutKind = StdoutKind::Terminal,
                                     .interruptWhenReady = true});
  EXPECT_EQ(qor::testing::describeEnd(run.waitStatus), "killed by SIGINT");
  const Drawn drawn = drawnLines(run.out);
  ASSERT_GE(drawn.lines.size(), 2U) << visible(run.out);
  EXPECT_TRUE(drawn.lines.front().starts_with("[0/")) << visible(run.out);
  EXPECT_EQ(drawn.lines.back(), "") << visible(run.out);
  EXPECT_TRUE(isGolden("suite_header.txt", drawn.rest));
  EXPECT_TRUE(isGolden("interrupted.stderr.txt", run.err));
}

// In a pipe the report is the one without the setting, byte for byte but for the times.
class ProgressInAPipe : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgressInAPipe, NeverDrawn) { EXPECT_TRUE(matchesGoldens(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Settings, ProgressInAPipe,
                         ::testing::Values(ProgramCase{.name = "AtOnce",
                                                       .program = UserProgram,
                                                       .env = {AtOnce},
                                                       .outGolden = "user_program.pass.txt",
                                                       .end = "exit status 0"},
                                           ProgramCase{.name = "AtOnceByFlagInWorkers",
                                                       .program = UserProgram,
                                                       .args = {"--progress=0", "-j", "2"},
                                                       .outGolden = "user_program.pass.txt",
                                                       .end = "exit status 0"}),
                         ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
