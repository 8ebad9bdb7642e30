// The child runner itself, on /bin/sh scripts: streams kept apart and complete, terminal output
// untranslated, a stdout nobody reads, the end told as status or signal, settings isolated,
// SIGINT sent on readiness, and signal dispositions reset for the child.
#include "tests/support/child_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::testing {
namespace {

struct ExpectedRun {
  std::string out;
  std::string err;
  std::string end;  // as describeEnd tells it
};

struct RunnerCase {
  const char* name;
  ChildLaunch launch;
  ExpectedRun expected;
};

void PrintTo(const RunnerCase& c, std::ostream* os) { *os << c.name; }

ChildLaunch shell(std::string script, StdoutKind stdoutKind = StdoutKind::Pipe,
                  std::vector<std::pair<std::string, std::string>> env = {},
                  bool interruptWhenReady = false) {
  return {"/bin/sh", {"-c", std::move(script)}, std::move(env), stdoutKind, interruptWhenReady};
}

// Exact equality. A mismatch tells where the texts part, not all of a 200000-byte text.
::testing::AssertionResult sameText(std::string_view stream, std::string_view expected,
                                    std::string_view actual) {
  if (expected == actual) {
    return ::testing::AssertionSuccess();
  }
  const auto parted = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto at = static_cast<std::size_t>(parted.first - expected.begin());
  return ::testing::AssertionFailure()
         << stream << " differs from byte " << at << " (expected " << expected.size()
         << " bytes, got " << actual.size() << "): expected \"" << expected.substr(at, 40)
         << "\", got \"" << actual.substr(at, 40) << "\"";
}

void expectRun(const ExpectedRun& expected, const ChildOutcome& actual) {
  EXPECT_TRUE(sameText("stdout", expected.out, actual.out));
  EXPECT_TRUE(sameText("stderr", expected.err, actual.err));
  EXPECT_EQ(describeEnd(actual.waitStatus), expected.end);
}

// More than a pipe holds, on both streams at once: a runner that drained one stream after the
// other would stall here.
const std::string Large(200000, 'x');

class ChildRunner : public ::testing::TestWithParam<RunnerCase> {
 protected:
  // A setting of the caller that must not reach any child.
  static void SetUpTestSuite() { ::setenv("QORTEST_LEAKED", "from the caller", 1); }
  static void TearDownTestSuite() { ::unsetenv("QORTEST_LEAKED"); }
};

TEST_P(ChildRunner, CollectsWhatTheChildLeaves) {
  const RunnerCase& c = GetParam();
  expectRun(c.expected, runChild(c.launch));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ChildRunner,
    ::testing::Values(
        RunnerCase{"StreamsApart",
                   shell("printf out; printf err >&2; exit 3"),
                   {"out", "err", "exit status 3"}},
        RunnerCase{"LargeStreams",
                   shell("head -c 200000 /dev/zero | tr '\\0' x >&2; "
                         "head -c 200000 /dev/zero | tr '\\0' x"),
                   {Large, Large, "exit status 0"}},
        RunnerCase{"LargeOnTerminal",
                   shell("head -c 200000 /dev/zero | tr '\\0' x", StdoutKind::Terminal),
                   {Large, "", "exit status 0"}},
        RunnerCase{"TerminalKeepsLineBreaks",
                   shell("test -t 1 && printf 'a\\nb\\n'", StdoutKind::Terminal),
                   {"a\nb\n", "", "exit status 0"}},
        RunnerCase{
            "PipeIsNoTerminal", shell("test -t 1 && printf 'a\\nb\\n'"), {"", "", "exit status 1"}},
        // The write meets a pipe without reader: SIGPIPE, at its default action, ends the shell.
        RunnerCase{"StdoutWithoutReader",
                   shell("printf err >&2; printf out", StdoutKind::PipeWithoutReader),
                   {"", "err", "killed by SIGPIPE"}},
        RunnerCase{"StdinIsEmpty", shell("cat; printf done"), {"done", "", "exit status 0"}},
        RunnerCase{"CallerSettingsDropped",
                   shell("printf %s \"${QORTEST_LEAKED-unset} ${QORTEST_OWN-unset}\"",
                         StdoutKind::Pipe, {{"QORTEST_OWN", "own"}}),
                   {"unset own", "", "exit status 0"}},
        RunnerCase{"EndBySignal", shell("kill -TERM $$"), {"", "", "killed by SIGTERM"}},
        RunnerCase{"InterruptOnReadiness",
                   shell("printf before; printf x >/dev/fd/$QOR_TEST_READY_FD; "
                         "exec tail -f /dev/null",
                         StdoutKind::Pipe, {}, true),
                   {"before", "", "killed by SIGINT"}},
        RunnerCase{"NoInterruptWithoutReadiness",
                   shell("printf %s \"$QOR_TEST_READY_FD\" | grep -q '^[0-9]'", StdoutKind::Pipe,
                         {}, true),
                   {"", "", "exit status 0"}},
        RunnerCase{"ProgramMissing",
                   {"/nonexistent/program", {}, {}, StdoutKind::Pipe, false},
                   {"", "child runner: execve failed\n", "exit status 127"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The raw status is waitpid's own, for callers that take it apart with the W* macros.
TEST(ChildRunnerStatus, IsWhatWaitpidReports) {
  const ChildOutcome exited = runChild(shell("exit 3"));
  EXPECT_TRUE(WIFEXITED(exited.waitStatus));
  EXPECT_EQ(WEXITSTATUS(exited.waitStatus), 3);
  const ChildOutcome killed = runChild(shell("kill -TERM $$"));
  EXPECT_TRUE(WIFSIGNALED(killed.waitStatus));
  EXPECT_EQ(WTERMSIG(killed.waitStatus), SIGTERM);
}

// For the length of a scope, this process ignores SIGINT and blocks SIGTERM: both would pass to a
// child through fork and exec.
class SignalsChanged {
 public:
  SignalsChanged() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &savedInt_);
    sigset_t term;
    ::sigemptyset(&term);
    ::sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, &savedMask_);
  }
  SignalsChanged(const SignalsChanged&) = delete;
  SignalsChanged& operator=(const SignalsChanged&) = delete;
  ~SignalsChanged() {
    ::sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
    ::sigaction(SIGINT, &savedInt_, nullptr);
  }

 private:
  struct sigaction savedInt_ {};
  sigset_t savedMask_{};
};

TEST(ChildRunnerSignals, IgnoredSignalIsAtItsDefaultInTheChild) {
  const SignalsChanged changed;
  expectRun({"", "", "killed by SIGINT"}, runChild(shell("kill -INT $$")));
}

TEST(ChildRunnerSignals, BlockedSignalIsUnblockedInTheChild) {
  const SignalsChanged changed;
  expectRun({"", "", "killed by SIGTERM"}, runChild(shell("kill -TERM $$")));
}

}  // namespace
}  // namespace qor::testing
