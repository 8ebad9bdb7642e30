// The exit handlers. They run inside exit(), after the handlers and static destructors that were
// registered later (LIFO), so they touch only what is never destroyed: the harness state and the
// running test, which lives on the stack of the test that called exit.
#include "qor/harness/run/detail/exit_guard.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qor/harness/process/detail/test_error_line.hpp"
#include "qor/harness/run/detail/forked_failures.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/running_test.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/text/digitsutils.hpp"

#if defined(__GLIBC__)
// glibc calls a quick_exit handler as fn(arg, status), the way it calls __cxa_atexit handlers;
// registered through __cxa_at_quick_exit, the handler receives the status that at_quick_exit's
// signature leaves out.
extern "C" int __cxa_at_quick_exit(void (*handler)(void*), void* dso);  // NOLINT
#endif

namespace qor::harness {

namespace {

// "Error: the test \"<suite>::<test>\" called <call>(<code>)\n"; "(<code>)" is left out when the
// code cannot be known.
std::string testExitLine(std::string_view suiteName, std::string_view testName,
                         std::string_view call, const int* code) {
  std::string line = testErrorLineStart(suiteName, testName);
  line += " called ";
  line += call;
  if (code != nullptr) {
    line += '(';
    text::addInt(line, *code);
    line += ')';
  }
  line += '\n';
  return line;
}

void endTestExit(std::string_view call, const int* code) {
  // A process that the test forked ends as it likes: the test's process is the one guarded.
  if (runtime::endingByRuntime() || inProcessForkedByTest()) {
    return;
  }
  const RunningTest* test = harnessState().runningTest().load();
  if (test == nullptr) {
    return;
  }
  // What the report holds so far stays; the line tells why it stops there.
  std::fflush(stdout);
  runtime::showErrorMessage2(testExitLine(test->suiteName, test->testName, call, code));
  _exit(1);
}

#if defined(__GLIBC__)
void onExit(int status, void* /*unused*/) { endTestExit("exit", &status); }
void onQuickExit(void* /*unused*/, int status) { endTestExit("quick_exit", &status); }
#else
void onExit() { endTestExit("exit", nullptr); }
void onQuickExit() { endTestExit("quick_exit", nullptr); }
#endif

}  // namespace

void guardTestExits() {
  static const bool installed = [] {
#if defined(__GLIBC__)
    on_exit(onExit, nullptr);
    // Through void (*)(), the type that converts to any function type without a warning.
    __cxa_at_quick_exit(
        reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(onQuickExit)), nullptr);
#else
    std::atexit(onExit);
    std::at_quick_exit(onQuickExit);
#endif
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace qor::harness
