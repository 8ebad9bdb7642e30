// Runs a program as a child process and collects what it leaves behind: standard output and
// standard error apart, and how it ended. Shared by the runtime's and the e2e whole-process tests.
#pragma once

#include <signal.h>

#include <string>
#include <utility>
#include <vector>

namespace qor::testing {

enum class StdoutKind {
  Pipe,               // read to its end
  Terminal,           // a pseudo-terminal, read to its end
  PipeWithoutReader,  // its reading end is closed before the child starts: every write fails
  DevNull,            // /dev/null: every write succeeds and is dropped
  DevFull,            // /dev/full: every write fails with ENOSPC
  Closed,             // no standard output at all: descriptor 1 is closed in the child
};

// The child learns the descriptor to announce readiness on from this variable.
inline constexpr const char* ReadyFdVariable = "QOR_TEST_READY_FD";

// Every member but the program has a default, so that a designated initializer names only what
// it sets (and -Wmissing-field-initializers stays quiet).
struct ChildLaunch {
  std::string program;
  std::vector<std::string> args{};  // after the program name
  // Set on top of this process's environment, from which every QORTEST_ variable, every test
  // runner's convention (XML_OUTPUT_FILE, TEST_SHARD_INDEX, ...) and NO_COLOR are dropped, so
  // that the caller's settings cannot leak into a case.
  std::vector<std::pair<std::string, std::string>> env{};
  StdoutKind stdoutKind = StdoutKind::Pipe;
  // Sends `interruptSignal` once the child has written a byte to the descriptor named by
  // ReadyFdVariable.
  bool interruptWhenReady = false;
  int interruptSignal = SIGINT;
  // The directory the child starts in; empty: this process's.
  std::string workingDirectory{};
};

struct ChildOutcome {
  std::string out;
  std::string err;
  int waitStatus = 0;  // as waitpid reports it; describeEnd puts it in words
};

// Runs the child to its end. Its standard input is empty, and it starts with every signal at its
// default action and none blocked, whatever this process ignores or blocks. A terminal's output
// is read until the last writer has gone, so nothing the child wrote is lost. A program that
// cannot be started ends with status 127 and says so on standard error.
ChildOutcome runChild(const ChildLaunch& launch);

// "exit status N" or "killed by SIGNAME".
std::string describeEnd(int waitStatus);

}  // namespace qor::testing
