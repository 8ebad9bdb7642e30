// Controller double: never returns; it waits for Ctrl-C. Before waiting it writes one byte to the
// descriptor named by QOR_E2E_READY_FD (when set), so a test knows when to send SIGINT.
#include <unistd.h>

#include <cstdlib>

#include "radar_lock/radar_lock.hpp"
#include "runtime/frames.hpp"

namespace radar_lock {
namespace {

void announceWaiting() {
  QOR_FRAME();
  const char* readyFd = std::getenv("QOR_E2E_READY_FD");
  if (readyFd != nullptr) {
    const char byte = 'w';
    [[maybe_unused]] const auto written = ::write(std::atoi(readyFd), &byte, 1);
  }
}

}  // namespace

double doRadar(double /*radarHeadingDeg*/, double /*enemyBearingDeg*/) {
  QOR_FRAME();
  QOR_AT(announceWaiting());
  for (;;) {
    ::pause();
  }
}

}  // namespace radar_lock
