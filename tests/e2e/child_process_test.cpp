// The child runner itself, on /bin/sh scripts: streams kept apart and complete, terminal output
// untranslated, the end told as status or signal, settings isolated, SIGINT sent on readiness.
#include "child_process.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "run_expectation.hpp"

namespace qor::e2e {
namespace {

struct RunnerCase {
  const char* name;
  ChildSpec spec;
  ExpectedRun expected;
};

void PrintTo(const RunnerCase& c, std::ostream* os) { *os << c.name; }

ChildSpec shell(std::string script, StdoutKind stdoutKind = StdoutKind::Pipe,
                std::vector<std::pair<std::string, std::string>> env = {},
                bool interruptWhenReady = false) {
  return {"/bin/sh", {"-c", std::move(script)}, std::move(env), stdoutKind, interruptWhenReady};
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
  EXPECT_TRUE(sameRun(c.name, c.expected, runChild(c.spec)));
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
        RunnerCase{"StdinIsEmpty", shell("cat; printf done"), {"done", "", "exit status 0"}},
        RunnerCase{"CallerSettingsDropped",
                   shell("printf %s \"${QORTEST_LEAKED-unset} ${QORTEST_OWN-unset}\"",
                         StdoutKind::Pipe, {{"QORTEST_OWN", "own"}}),
                   {"unset own", "", "exit status 0"}},
        RunnerCase{"EndBySignal", shell("kill -TERM $$"), {"", "", "killed by SIGTERM"}},
        RunnerCase{"InterruptOnReadiness",
                   shell("printf before; printf x >/dev/fd/$QOR_E2E_READY_FD; "
                         "exec tail -f /dev/null",
                         StdoutKind::Pipe, {}, true),
                   {"before", "", "killed by SIGINT"}},
        RunnerCase{
            "NoInterruptWithoutReadiness",
            shell("printf %s \"$QOR_E2E_READY_FD\" | grep -q '^[0-9]'", StdoutKind::Pipe, {}, true),
            {"", "", "exit status 0"}},
        RunnerCase{"ProgramMissing",
                   {"/nonexistent/program", {}, {}, StdoutKind::Pipe, false},
                   {"", "e2e runner: execve failed\n", "exit status 127"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qor::e2e
