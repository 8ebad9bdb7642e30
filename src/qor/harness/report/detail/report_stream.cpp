// The report's write-failure state: the first errno that a write or flush of standard output
// left, or none.
#include "qor/harness/report/detail/report_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qor::harness {

namespace {

// Process-wide, like standard output itself; only the main thread writes the report. 0 while
// nothing was lost, else the errno of the first failure.
int lostError = 0;

}  // namespace

void noteReportWriteFailure(std::FILE* stream, int error) noexcept {
  if (stream != stdout || lostError != 0) {
    return;
  }
  lostError = error != 0 ? error : EIO;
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
  if (lostError == 0) {
    return {};
  }
  std::string line = "Error: cannot write the test report to standard output: ";
  line += std::strerror(lostError);
  line += '\n';
  return line;
}

void resetReportStream() noexcept { lostError = 0; }

}  // namespace qor::harness
