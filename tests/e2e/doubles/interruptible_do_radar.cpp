// Controller double: never returns; it waits for Ctrl-C. Before waiting it writes one byte to the
// descriptor named by QOR_TEST_READY_FD (when set), so a test knows when to send SIGINT.
#include <unistd.h>

#include <cstdlib>

#include "qor/runtime/frames.hpp"
#include "radar_lock/radar_lock.hpp"

namespace radar_lock {
namespace {

// The descriptor a waiting test listens on; -1 when the program runs by hand.
int readyFd() {
  QOR_FRAME();
  const char* text = std::getenv("QOR_TEST_READY_FD");
  return text != nullptr ? std::atoi(text) : -1;
}

}  // namespace

double doRadar(double /*radarHeadingDeg*/, double /*enemyBearingDeg*/) {
  QOR_FRAME();
  const int fd = QOR_AT(readyFd());
  // Written from this frame, with no callee's frame linked, so that a SIGINT sent on the byte
  // finds doRadar innermost.
  const char byte = 'w';
  if (fd >= 0) {
    [[maybe_unused]] const auto written = QOR_AT(::write(fd, &byte, 1));
  }
  for (;;) {
    ::pause();
  }
}

}  // namespace radar_lock
