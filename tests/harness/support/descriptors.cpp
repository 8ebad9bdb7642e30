// POSIX pseudo-terminal and pipe set-up; a failure throws, since the test cannot go on.
#include "descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qor::harness::testing_support {

PseudoTerminal::PseudoTerminal() : controller_(::posix_openpt(O_RDWR | O_NOCTTY)), terminal_(-1) {
  if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  // ptsname may hand back a pointer to static storage that its next call overwrites, so the name
  // is used at once and not kept.
  const char* name = ::ptsname(controller_);
  terminal_ = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY);
  // A constructor that throws gets no destructor call, so the controlling side is closed here by
  // hand.
  if (terminal_ < 0) {
    ::close(controller_);
    throw std::runtime_error("cannot open the terminal side");
  }
}

PseudoTerminal::~PseudoTerminal() {
  ::close(terminal_);
  ::close(controller_);
}

Pipe::Pipe() {
  if (::pipe(ends_) != 0) {
    throw std::runtime_error("pipe failed");
  }
}

Pipe::~Pipe() {
  ::close(ends_[0]);
  ::close(ends_[1]);
}

StdoutRedirect::StdoutRedirect(int target) : saved_(::dup(STDOUT_FILENO)) {
  // Text still in stdio's buffer was printed for the old target; unflushed, it would come out at
  // the new one.
  std::fflush(stdout);
  if (saved_ < 0 || ::dup2(target, STDOUT_FILENO) < 0) {
    throw std::runtime_error("cannot redirect stdout");
  }
}

StdoutRedirect::~StdoutRedirect() {
  // What was printed during the scope must leave the buffer before descriptor 1 is switched back.
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
}

}  // namespace qor::harness::testing_support
