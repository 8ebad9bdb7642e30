// The report's write-failure state: the first errno that a write or flush of standard output
// left, or none.
#include "qor/harness/report/detail/report_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace qor::harness {

namespace {

// Process-wide, like standard output itself: 0 while nothing was lost, else the errno of the
// first failure. Report lines may come from any thread.
std::atomic<int> lostError{0};

}  // namespace

void noteReportWriteFailure(std::FILE* stream, int error) noexcept {
  int nothingLost = 0;
  if (stream == stdout) {
    lostError.compare_exchange_strong(nothingLost, error != 0 ? error : EIO);
  }
}

void guardStandardOutput() noexcept {
  if (::fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF) {
    return;
  }
  noteReportWriteFailure(stdout, EBADF);
  // open returns the lowest free descriptor, which is 1 here.
  const int devNull = ::open("/dev/null", O_WRONLY);
  if (devNull >= 0 && devNull != STDOUT_FILENO) {
    ::dup2(devNull, STDOUT_FILENO);
    ::close(devNull);
  }
}

std::string finishReport() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    // errno may be 0 when the error indicator was set by an earlier write: keep that write's.
    noteReportWriteFailure(stdout, errno != 0 ? errno : EIO);
  }
  const int lost = lostError.load();
  if (lost == 0) {
    return {};
  }
  std::string line = "Error: cannot write the test report to standard output: ";
  line += std::strerror(lost);
  line += '\n';
  return line;
}

}  // namespace qor::harness
