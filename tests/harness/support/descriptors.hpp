// File descriptors for tests of terminal detection: a pseudo-terminal, a pipe, and pointing
// standard output at one of them for the length of a scope (restored, flushed, on exit).
#pragma once

namespace qor::harness::testing_support {

// The controlling and the terminal side of a new pseudo-terminal.
class PseudoTerminal {
 public:
  PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();
  int terminalSide() const noexcept { return terminal_; }

 private:
  int controller_;
  int terminal_;
};

class Pipe {
 public:
  Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe();
  int writeEnd() const noexcept { return ends_[1]; }

 private:
  int ends_[2];
};

// While alive, descriptor 1 refers to what `target` refers to.
class StdoutRedirect {
 public:
  explicit StdoutRedirect(int target);
  StdoutRedirect(const StdoutRedirect&) = delete;
  StdoutRedirect& operator=(const StdoutRedirect&) = delete;
  ~StdoutRedirect();

 private:
  int saved_;
};

}  // namespace qor::harness::testing_support
