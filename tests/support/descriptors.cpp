// Creating pipes and pseudo-terminals; any refusal throws, since the test cannot go on without
// the descriptors it asked for.
#include "tests/support/descriptors.hpp"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace qor::testing {
namespace {

[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void setCloseOnExec(int fd) {
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    throwErrno("fcntl(FD_CLOEXEC)");
  }
}

}  // namespace

DescriptorPair openPipe() {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
    throwErrno("pipe2");
  }
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

DescriptorPair openTerminal() {
  int controlling = -1;
  int terminal = -1;
  if (::openpty(&controlling, &terminal, nullptr, nullptr, nullptr) != 0) {
    throwErrno("openpty");
  }
  DescriptorPair pair{UniqueFd(controlling), UniqueFd(terminal)};
  setCloseOnExec(controlling);
  setCloseOnExec(terminal);
  termios attributes{};
  if (::tcgetattr(terminal, &attributes) != 0) {
    throwErrno("tcgetattr");
  }
  attributes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (::tcsetattr(terminal, TCSANOW, &attributes) != 0) {
    throwErrno("tcsetattr");
  }
  return pair;
}

}  // namespace qor::testing
