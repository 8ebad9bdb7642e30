// Runs a program as a child process and collects what it leaves behind: standard output and
// standard error apart, and how it ended. Standard output is a pipe or a pseudo-terminal.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qor::e2e {

enum class StdoutKind { Pipe, Terminal };

// The child learns the descriptor to announce readiness on from this variable.
inline constexpr const char* ReadyFdVariable = "QOR_E2E_READY_FD";

struct ChildSpec {
  std::string program;
  std::vector<std::string> args;  // after the program name
  // Set on top of this process's environment, from which every QORTEST_ variable is dropped so
  // that the caller's settings cannot leak into a case.
  std::vector<std::pair<std::string, std::string>> env;
  StdoutKind stdoutKind = StdoutKind::Pipe;
  // Sends SIGINT once the child has written a byte to the descriptor named by ReadyFdVariable.
  bool interruptWhenReady = false;
};

struct ChildOutcome {
  std::string out;
  std::string err;
  std::string end;  // "exit status N" or "killed by SIGNAME"
};

// Runs the child to its end. A terminal's output is read until the last writer has gone, so
// nothing the child wrote is lost; the terminal passes "\n" through unchanged.
ChildOutcome runChild(const ChildSpec& spec);

// The text of a waitpid status, as ChildOutcome::end holds it.
std::string describeEnd(int waitStatus);

}  // namespace qor::e2e
