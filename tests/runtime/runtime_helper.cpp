// A small program built on the runtime, run as a child by the whole-process tests: its first
// argument picks a way to end (quit, an escaping exception, a signal, exhausted memory, ...).
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/program.hpp"
#include "tests/runtime/helper_scenarios.hpp"

namespace {

namespace helper = qor::runtime::helper;
using namespace qor::runtime;

void raiseBogus() {
  QOR_FRAME();
  static_assert(__LINE__ + 1 == helper::RaiseBogusLine);
  QOR_AT(raiseExceptionEx(ValueError("bogus"), "ValueError"));
}

void descend(std::int64_t depth) {
  QOR_FRAME();
  if (depth < std::numeric_limits<std::int64_t>::max()) {
    static_assert(__LINE__ + 1 == helper::DescendLine);
    QOR_AT(descend(depth + 1));
  }
}

int signalNumber(std::string_view name) {
  for (const auto& [signalName, number] : {std::pair{"SIGINT", SIGINT},
                                           {"SIGSEGV", SIGSEGV},
                                           {"SIGABRT", SIGABRT},
                                           {"SIGFPE", SIGFPE},
                                           {"SIGILL", SIGILL},
                                           {"SIGTERM", SIGTERM}}) {
    if (name == signalName) {
      return number;
    }
  }
  throw std::invalid_argument("unknown signal " + std::string(name));
}

void raiseSignal() {
  QOR_FRAME();
  const int sig = signalNumber(paramStr(2));
  static_assert(__LINE__ + 1 == helper::RaiseSignalLine);
  QOR_AT(std::raise(sig));
}

volatile int readSink = 0;

// UBSan would stop a null read before the hardware does; this one must reach the hardware.
__attribute__((no_sanitize("null"))) void dereferenceNull() {
  QOR_FRAME();
  const volatile int* volatile nowhere = nullptr;
  static_assert(__LINE__ + 1 == helper::DereferenceLine);
  readSink = QOR_AT(*nowhere);
}

volatile char* volatile escapedBlock = nullptr;

// Each level holds 64 KiB, so an 8 MiB stack runs out long before the call-depth limit.
std::int64_t overflowStack(std::int64_t depth) {
  QOR_FRAME();
  volatile char block[64 * 1024];
  // Published, so the compiler cannot shrink the block to the bytes this function uses.
  escapedBlock = block;
  block[0] = static_cast<char>(depth);
  if (depth == std::numeric_limits<std::int64_t>::max()) {
    return block[0];
  }
  static_assert(__LINE__ + 1 == helper::OverflowLine);
  return QOR_AT(overflowStack(depth + 1)) + block[0];
}

void quitWithArgument() { quit(std::stoll(paramStr(2))); }

void setResultFromArgument() { setProgramResult(std::stoll(paramStr(2))); }

void escape() {
  std::fputs(helper::EscapeStdout.data(), stdout);
  raiseBogus();
}

void escapeForeign() { throw std::runtime_error("foreign"); }

void recurse() { descend(0); }

void overflow() {
  // An unlimited stack would meet the call-depth limit first.
  constexpr rlim_t StackLimit = 8 * 1024 * 1024;
  rlimit limit{};
  getrlimit(RLIMIT_STACK, &limit);
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > StackLimit) {
    limit.rlim_cur = StackLimit;
    setrlimit(RLIMIT_STACK, &limit);
  }
  overflowStack(0);
}

// The plain line goes out unchecked and fails; the checked write after it raises IOError.
void writeWithoutReader() {
  std::fputs("report line\n", stdout);
  std::fflush(stdout);
  try {
    write(stdout, "styled text");
  } catch (const IOError& e) {
    std::fprintf(stderr, "%s [%s]\n", e.message.c_str(), e.name);
  }
}

void allocatePastLimit() {
  constexpr rlim_t AddressSpaceLimit = 256 * 1024 * 1024;
  const rlimit limit{AddressSpaceLimit, AddressSpaceLimit};
  setrlimit(RLIMIT_AS, &limit);
  const std::string huge(std::size_t{1} << 30, 'x');
  std::fputs(huge.c_str() + huge.size() - 1, stdout);
}

struct Scenario {
  std::string_view mode;
  void (*run)();
};

constexpr Scenario Scenarios[] = {
    {helper::ModeQuit, quitWithArgument},
    {helper::ModeResult, setResultFromArgument},
    {helper::ModeEscape, escape},
    {helper::ModeForeign, escapeForeign},
    {helper::ModeRecurse, recurse},
    {helper::ModeSignal, raiseSignal},
    {helper::ModeNull, dereferenceNull},
    {helper::ModeOverflow, overflow},
    {helper::ModeBrokenPipe, writeWithoutReader},
    {helper::ModeOutOfMemory, allocatePastLimit},
};

void runScenario(std::string_view mode) {
  QOR_FRAME();
  for (const Scenario& scenario : Scenarios) {
    if (scenario.mode == mode) {
      static_assert(__LINE__ + 1 == helper::DispatchLine);
      QOR_AT(scenario.run());
      return;
    }
  }
  throw std::invalid_argument("unknown mode " + std::string(mode));
}

}  // namespace

int main(int argc, char** argv) {
  storeCommandLine(argc, argv);
  runModuleStep(initRuntime);
  runModuleStep([] {
    QOR_MODULE_FRAME(helper::ModuleName);
    static_assert(__LINE__ + 1 == helper::ModuleLine);
    QOR_AT(runScenario(paramStr(1)));
  });
  return static_cast<int>(programResult());
}
