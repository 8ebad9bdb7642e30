// The death checks: the fork, the child's side, and the judgement of how it ended. The regex is
// compiled here, in the library, so that a test file pays nothing for <regex>.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "qor/harness/check/death.hpp"
#include "qor/harness/check/detail/check_report.hpp"
#include "qor/harness/check/detail/current_exception.hpp"
#include "qor/harness/check/detail/failure_sink.hpp"
#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/detail/signal_name.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

// What the parent keeps of the child's standard error, and what a failure shows of it.
constexpr std::size_t KeptBytes = 64 * 1024;
constexpr std::size_t ShownBytes = 2048;

// The child tells the parent how the statement ended when it did not end the process itself.
constexpr char ReturnedMark = 'R';
constexpr char RaisedMark = 'T';

void closeBoth(int (&pipe)[2]) noexcept {
  ::close(pipe[0]);
  ::close(pipe[1]);
}

// "signal SIGABRT", or "signal 64" for a number without a name.
std::string signalText(int signal) {
  std::string text = "signal ";
  if (const char* name = runtime::signalName(signal)) {
    text += name;
  } else {
    text::addInt(text, signal);
  }
  return text;
}

// The child's side: the statement with standard error on the pipe, then the mark when it came
// back. Never returns.
[[noreturn]] void runChild(int errorWriter, int markWriter, void (*statement)(void*),
                           void* context) {
  failureSink().becomeDeathCheckChild();
  if (::dup2(errorWriter, STDERR_FILENO) < 0) {
    _exit(127);
  }
  ::close(errorWriter);
  std::string mark(1, ReturnedMark);
  try {
    statement(context);
  } catch (...) {
    // Named by its C++ type, the system's own exceptions too.
    const CapturedException raised = captureCurrentException();
    mark = std::string(1, RaisedMark) +
           (raised.dynamicType.empty() ? runtime::ForeignExceptionName : raised.dynamicType);
    if (!raised.message.empty()) {
      mark += ": ";
      appendValueText(mark, std::string_view(raised.message));
    }
  }
  // What the statement wrote goes out now: _exit flushes nothing.
  std::fflush(nullptr);
  runtime::writeAll(markWriter, mark);
  _exit(0);
}

// Reads to the end of the pipe, keeping the first `keep` bytes.
std::string drain(int fd, std::size_t keep, std::size_t& total) {
  std::string kept;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return kept;
    }
    const auto size = static_cast<std::size_t>(got);
    total += size;
    if (kept.size() < keep) {
      kept.append(buffer, std::min(size, keep - kept.size()));
    }
  }
}

// The child's standard error as a failure shows it: quoted, its last bytes only when it is long.
std::string shownError(const std::string& kept, std::size_t total) {
  std::string shown;
  if (kept.size() <= ShownBytes && total == kept.size()) {
    appendValueText(shown, std::string_view(kept));
    return shown;
  }
  appendValueText(shown,
                  std::string_view(kept).substr(kept.size() - std::min(kept.size(), ShownBytes)));
  shown += " (the last ";
  text::addInt(shown, static_cast<std::int64_t>(std::min(kept.size(), ShownBytes)));
  shown += " of the first ";
  text::addInt(shown, static_cast<std::int64_t>(kept.size()));
  shown += " bytes kept";
  if (total > kept.size()) {
    shown += ", of ";
    text::addInt(shown, static_cast<std::int64_t>(total));
    shown += " written";
  }
  shown += ')';
  return shown;
}

std::string wantedText(int wantedStatus, std::string_view pattern) {
  std::string wanted;
  if (wantedStatus == AnyDeath) {
    wanted = "an end other than exit status 0";
  } else {
    wanted = "exit status ";
    text::addInt(wanted, wantedStatus);
  }
  wanted += ", with standard error matching ";
  appendValueText(wanted, pattern);
  return wanted;
}

}  // namespace

void verifyDeath(const CheckSite& site, bool fatal, int wantedStatus, std::string_view pattern,
                 void (*statement)(void*), void* context) {
  const std::string wanted = wantedText(wantedStatus, pattern);
  std::regex regex;
  try {
    regex.assign(pattern.begin(), pattern.end(), std::regex::ECMAScript);
  } catch (const std::regex_error& error) {
    reportDeathFailure(site, fatal, std::string("not had: the regex is not valid: ") + error.what(),
                       std::nullopt, wanted);
    return;
  }
  int errorPipe[2];
  int markPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
    reportDeathFailure(site, fatal, std::string("not had: no pipe: ") + std::strerror(errno),
                       std::nullopt, wanted);
    return;
  }
  if (::pipe2(markPipe, O_CLOEXEC) != 0) {
    const int error = errno;
    closeBoth(errorPipe);
    reportDeathFailure(site, fatal, std::string("not had: no pipe: ") + std::strerror(error),
                       std::nullopt, wanted);
    return;
  }
  // Whatever the buffers hold is written once, by this process.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(errorPipe[0]);
    ::close(markPipe[0]);
    runChild(errorPipe[1], markPipe[1], statement, context);
  }
  ::close(errorPipe[1]);
  ::close(markPipe[1]);
  if (child < 0) {
    const int error = errno;
    ::close(errorPipe[0]);
    ::close(markPipe[0]);
    reportDeathFailure(site, fatal, std::string("not had: fork failed: ") + std::strerror(error),
                       std::nullopt, wanted);
    return;
  }
  std::size_t errorTotal = 0;
  const std::string standardError = drain(errorPipe[0], KeptBytes, errorTotal);
  std::size_t markTotal = 0;
  const std::string mark = drain(markPipe[0], KeptBytes, markTotal);
  ::close(errorPipe[0]);
  ::close(markPipe[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  std::string ended;
  bool endHolds = false;
  if (!mark.empty() && mark.front() == ReturnedMark) {
    ended = "a return from the statement";
  } else if (!mark.empty() && mark.front() == RaisedMark) {
    ended = mark.substr(1) + " raised by the statement";
  } else if (WIFSIGNALED(status)) {
    ended = signalText(WTERMSIG(status));
    endHolds = wantedStatus == AnyDeath;
  } else if (WIFEXITED(status)) {
    ended = "exit status ";
    text::addInt(ended, WEXITSTATUS(status));
    endHolds =
        wantedStatus == AnyDeath ? WEXITSTATUS(status) != 0 : WEXITSTATUS(status) == wantedStatus;
  } else {
    ended = "an end that cannot be told";
  }
  if (endHolds && std::regex_search(standardError, regex)) {
    return;
  }
  reportDeathFailure(site, fatal, std::move(ended), shownError(standardError, errorTotal), wanted);
}

}  // namespace qor::harness
