// Whole-process behaviour, on runtime_helper run as a child: exit statuses, the unhandled
// exception report, the call-depth stop, fatal-signal reports and deaths, a broken pipe and
// exhausted memory. stderr is compared byte for byte; paths come from the build.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/runtime/helper_scenarios.hpp"
#include "tests/support/child_process.hpp"

namespace qor::runtime {
namespace {

namespace helper = qor::runtime::helper;
using qor::testing::ChildOutcome;
using qor::testing::describeEnd;
using qor::testing::StdoutKind;

// Starts the helper with args, whose first element is the mode; the program path is passed
// separately. The default pipe captures stdout, and only the broken-pipe test asks for another
// kind.
ChildOutcome runHelper(std::vector<std::string> args, StdoutKind stdoutKind = StdoutKind::Pipe) {
  return qor::testing::runChild(
      {.program = QOR_RUNTIME_HELPER_PATH, .args = std::move(args), .stdoutKind = stdoutKind});
}

// "<helper source>(line) name\n": the source path is longer than 25, so one space.
std::string helperLine(int line, const std::string& name) {
  return std::string(QOR_RUNTIME_HELPER_SOURCE) + "(" + std::to_string(line) + ") " + name + "\n";
}

// The two outermost frames of the helper, shared by the expected texts below. The "Traceback"
// heading is left out on purpose: reports of a live stack have it, while the report of an escaped
// exception prints its recorded trace without it.
const std::string moduleLines = helperLine(helper::ModuleLine, helper::ModuleName) +
                                helperLine(helper::DispatchLine, "runScenario");

// Checks for a normal exit first, because WEXITSTATUS means something only then. On a death by
// signal the failure message describes the end and shows the child's stderr, which usually tells
// why.
ChildOutcome expectExit(const ChildOutcome& result, int status) {
  EXPECT_TRUE(WIFEXITED(result.waitStatus)) << describeEnd(result.waitStatus) << "\n" << result.err;
  if (WIFEXITED(result.waitStatus)) {
    EXPECT_EQ(WEXITSTATUS(result.waitStatus), status);
  }
  return result;
}

// Requires that the signal itself ended the process. A child that exits normally with a status
// such as 128 + sig fails here, even though a shell would show both alike.
void expectDeathBy(const ChildOutcome& result, int sig) {
  EXPECT_TRUE(WIFSIGNALED(result.waitStatus)) << describeEnd(result.waitStatus) << "\n"
                                              << result.err;
  if (WIFSIGNALED(result.waitStatus)) {
    EXPECT_EQ(WTERMSIG(result.waitStatus), sig) << strsignal(WTERMSIG(result.waitStatus));
  }
}

// code is the text passed on the command line; status is what the parent sees, which is only the
// low eight bits of the exit code.
struct QuitCase {
  const char* label;
  const char* code;
  int status;
};

class QuitTest : public ::testing::TestWithParam<QuitCase> {};

// The code is first limited to -128 .. 127 and then cut to eight bits. So 200 becomes 127, while
// -200 becomes -128, which the parent reads as 128, and -1 reads as 255. Without the limit, 200
// would arrive as 200 and -200 as 56.
TEST_P(QuitTest, ExitsWithTheClampedCode) {
  const ChildOutcome result = runHelper({std::string(helper::ModeQuit), GetParam().code});
  expectExit(result, GetParam().status);
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Codes, QuitTest,
                         ::testing::Values(QuitCase{"One", "1", 1}, QuitCase{"Zero", "0", 0},
                                           QuitCase{"AboveTheTop", "200", 127},
                                           QuitCase{"Top", "127", 127},
                                           QuitCase{"BelowTheBottom", "-200", 128},
                                           QuitCase{"Bottom", "-128", 128},
                                           QuitCase{"MinusOne", "-1", 255}),
                         [](const auto& info) { return info.param.label; });

TEST(Process, ProgramResultIsTheExitStatus) {
  const ChildOutcome result = runHelper({std::string(helper::ModeResult), "3"});
  expectExit(result, 3);
  EXPECT_EQ(result.err, "");
}

TEST(Process, EscapingExceptionIsReportedWithItsTrace) {
  const ChildOutcome result = runHelper({std::string(helper::ModeEscape)});
  expectExit(result, 1);
  // The frames are listed outermost first, so the raising function stands last, directly above the
  // error line.
  EXPECT_EQ(result.err, moduleLines + helperLine(helper::RaiseBogusLine, "raiseBogus") +
                            "Error: unhandled exception: bogus [ValueError]\n");
  // exit flushes what stdout still held.
  EXPECT_EQ(result.out, helper::EscapeStdout);
}

TEST(Process, EscapingForeignExceptionIsReportedAsForeign) {
  const ChildOutcome result = runHelper({std::string(helper::ModeForeign)});
  expectExit(result, 1);
  // The report runs in the handler outside the step, where no frame is left.
  EXPECT_EQ(result.err,
            "No stack traceback available\n"
            "Error: unhandled exception: foreign [<foreign exception>]\n");
}

TEST(Process, CallDepthLimitStopsTheRecursion) {
  const ChildOutcome result = runHelper({std::string(helper::ModeRecurse)});
  expectExit(result, 1);
  // 2001 frames: the module, runScenario and 1999 of descend, the innermost not yet marked.
  std::string expected = "Traceback (most recent call last)\n" + moduleLines;
  // The report keeps the outer and inner ends of the stack. The first part is 2 module lines and
  // 29 of descend, the last part 95 marked lines and 1 unmarked. That is 127 of 2001 frames, which
  // leaves the 1874 named in the omission line.
  for (int i = 0; i < 29; ++i) {
    expected += helperLine(helper::DescendLine, "descend");
  }
  expected += "(1874 calls omitted) ...\n";
  for (int i = 0; i < 95; ++i) {
    expected += helperLine(helper::DescendLine, "descend");
  }
  // The innermost call had no pending line yet, so its entry has neither a line number in
  // parentheses nor padding.
  expected += std::string(QOR_RUNTIME_HELPER_SOURCE) + " descend\n";
  expected +=
      "Error: call depth limit reached in a debug build (2000 function calls). You can change "
      "it with -d:qorCallDepthLimit=<int> but really try to avoid deep recursions instead.\n";
  EXPECT_EQ(result.err, expected);
}

struct SignalCase {
  const char* name;
  int number;
  const char* message;
};

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

// Checks the report and the manner of death together: a handler that printed the right text and
// then called exit would still fail expectDeathBy.
TEST_P(SignalTest, IsReportedThenKillsBySameSignal) {
  const SignalCase& c = GetParam();
  const ChildOutcome result = runHelper({std::string(helper::ModeSignal), c.name});
  expectDeathBy(result, c.number);
  EXPECT_EQ(result.err, "Traceback (most recent call last)\n" + moduleLines +
                            helperLine(helper::RaiseSignalLine, "raiseSignal") + c.message);
}

// The name does double duty, as the helper's argument and as the suffix of the test's name. The
// number is what waitpid must report.
INSTANTIATE_TEST_SUITE_P(
    Fatal, SignalTest,
    ::testing::Values(SignalCase{"SIGINT", SIGINT, "SIGINT: Interrupted by Ctrl-C.\n"},
                      SignalCase{"SIGSEGV", SIGSEGV,
                                 "SIGSEGV: Illegal storage access. (Attempt to read from nil?)\n"},
                      SignalCase{"SIGABRT", SIGABRT, "SIGABRT: Abnormal termination.\n"},
                      SignalCase{"SIGFPE", SIGFPE, "SIGFPE: Arithmetic error.\n"},
                      SignalCase{"SIGILL", SIGILL, "SIGILL: Illegal operation.\n"}),
    [](const auto& info) { return info.param.name; });

TEST(Process, UnhandledSignalTakesItsDefaultActionSilently) {
  const ChildOutcome result = runHelper({std::string(helper::ModeSignal), "SIGTERM"});
  expectDeathBy(result, SIGTERM);
  // Empty stderr shows that no report is made for SIGTERM, although the helper dies by a signal
  // here too.
  EXPECT_EQ(result.err, "");
}

TEST(Process, NullDereferenceIsReportedAsSIGSEGV) {
  const ChildOutcome result = runHelper({std::string(helper::ModeNull)});
  expectDeathBy(result, SIGSEGV);
  // The same text as for a raised SIGSEGV; only the innermost frame differs, so a real fault and a
  // raised signal take the same form.
  EXPECT_EQ(result.err, "Traceback (most recent call last)\n" + moduleLines +
                            helperLine(helper::DereferenceLine, "dereferenceNull") +
                            "SIGSEGV: Illegal storage access. (Attempt to read from nil?)\n");
}

TEST(Process, StackOverflowIsReportedAsSIGSEGV) {
  const ChildOutcome result = runHelper({std::string(helper::ModeOverflow)});
  expectDeathBy(result, SIGSEGV);
  const std::string heading = "Traceback (most recent call last)\n" + moduleLines;
  const std::string innermost = helperLine(helper::OverflowLine, "overflowStack");
  const std::string message = "SIGSEGV: Illegal storage access. (Attempt to read from nil?)\n";
  // Only the two ends of this report are compared; the frames between them are left open.
  EXPECT_EQ(result.err.substr(0, heading.size()), heading);
  // The sizes are unsigned, so for a shorter report the subtractions below would wrap around and
  // substr would throw.
  ASSERT_GE(result.err.size(), innermost.size() + message.size());
  EXPECT_EQ(result.err.substr(result.err.size() - message.size()), message);
  // The call that overflowed died in its prologue, before it could link a frame: the last
  // line is the caller, marked at the pending call.
  EXPECT_EQ(result.err.substr(result.err.size() - innermost.size() - message.size()),
            innermost + message);
}

TEST(Process, WriteWithoutReaderRaisesIOErrorInsteadOfDying) {
  const ChildOutcome result =
      runHelper({std::string(helper::ModeBrokenPipe)}, StdoutKind::PipeWithoutReader);
  // A normal exit with 0 shows that SIGPIPE did not kill the helper and that the error was dealt
  // with inside it.
  expectExit(result, 0);
  // Number and text are taken from EPIPE and strerror, so the expectation follows the platform's
  // own wording.
  EXPECT_EQ(result.err,
            "errno: " + std::to_string(EPIPE) + " `" + std::strerror(EPIPE) + "` [IOError]\n");
}

TEST(Process, ExhaustedMemoryStopsWithItsMessageOnly) {
#ifdef QOR_SANITIZE
  GTEST_SKIP() << "ASan reserves terabytes of shadow address space, which the lowered "
                  "RLIMIT_AS cannot hold, and keeps its own operator new";
#endif
  const ChildOutcome result = runHelper({std::string(helper::ModeOutOfMemory)});
  expectExit(result, 1);
  // No traceback and no "Error:" line are expected, unlike the other reports that end with status
  // 1.
  EXPECT_EQ(result.err, "out of memory\n");
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace qor::runtime
