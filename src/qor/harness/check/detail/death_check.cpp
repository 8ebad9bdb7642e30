// The death checks: the fork, the child's side, and the judgement of how it ended. The regex is
// compiled here, in the library, so that a test file pays nothing for <regex>.
//
// The test's process forks a keeper, our code alone, and the keeper forks the child that runs
// the statement and waits for it. So the child's end is read by a process whose SIGCHLD is at
// its default, whatever the test did to its own (ignored, or a handler that reaps every child),
// and it comes back, with whether the statement returned or raised, through memory the three
// share, which no descriptor the statement closes can cut. Both die with their parent: a test
// that times out or is killed during the check leaves neither behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "qor/harness/check/death.hpp"
#include "qor/harness/check/detail/check_report.hpp"
#include "qor/harness/check/detail/current_exception.hpp"
#include "qor/harness/check/detail/failure_sink.hpp"
#include "qor/runtime/detail/signal_name.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

// What the parent keeps of the child's standard error, and what a failure shows of it.
constexpr std::size_t KeptBytes = 64 * 1024;
constexpr std::size_t ShownBytes = 2048;

// How the statement ended when it did not end its process itself.
constexpr std::uint32_t Returned = 1;
constexpr std::uint32_t Raised = 2;

// In memory shared by the test's process, the keeper and the child. Each field has one writer.
struct ChildEnd {
  // The child's: Returned or Raised, set after `raised` holds the exception's text.
  std::atomic<std::uint32_t> statement{0};
  std::uint32_t raisedSize = 0;
  // The keeper's: 1 once `waitStatus` holds how the child ended.
  std::atomic<std::uint32_t> waited{0};
  int waitStatus = 0;
  // The raised exception's C++ type and quoted message, cut at the end of the room.
  char raised[16 * 1024 - 4 * sizeof(std::uint32_t)];
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free,
              "lock-free atomics are the ones that work between processes");

void closeBoth(int (&ends)[2]) noexcept {
  ::close(ends[0]);
  ::close(ends[1]);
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

// Ends this process with SIGKILL when its parent dies; false when the parent is gone already.
bool dieWithParent(pid_t parent) noexcept {
#if defined(__linux__)
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  return ::getppid() == parent;
}

// The child's side: the statement with standard error on the pipe, then how it came back, in the
// shared memory. Never returns.
[[noreturn]] void runChild(int errorWriter, ChildEnd& end, void (*statement)(void*),
                           void* context) {
  if (::dup2(errorWriter, STDERR_FILENO) < 0) {
    _exit(127);
  }
  if (errorWriter != STDERR_FILENO) {
    ::close(errorWriter);
  } else {
    // Kept across an exec, as a standard error is.
    ::fcntl(STDERR_FILENO, F_SETFD, 0);
  }
  std::uint32_t how = Returned;
  try {
    statement(context);
  } catch (...) {
    // Named by its C++ type, the system's own exceptions too.
    const CapturedException raised = captureCurrentException();
    std::string text =
        raised.dynamicType.empty() ? runtime::ForeignExceptionName : raised.dynamicType;
    if (!raised.message.empty()) {
      text += ": ";
      appendValueText(text, std::string_view(raised.message));
    }
    end.raisedSize = static_cast<std::uint32_t>(std::min(text.size(), sizeof end.raised));
    std::memcpy(end.raised, text.data(), end.raisedSize);
    how = Raised;
  }
  end.statement.store(how);
  // What the statement wrote goes out now: _exit flushes nothing.
  std::fflush(nullptr);
  _exit(0);
}

// The keeper's side: forks the child, waits for its end, stores it, tells the test's process
// and waits until that one has read it (so that it is still there to be reaped). Never returns.
[[noreturn]] void runKeeper(pid_t testProcess, int errorWriter, int done, ChildEnd& end,
                            void (*statement)(void*), void* context) {
  if (!dieWithParent(testProcess)) {
    _exit(1);
  }
  // The test's disposition of SIGCHLD stays the statement's; the keeper's own is the default, so
  // that its wait sees the child's end.
  struct sigaction testChildEnd {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(SIGCHLD, &byDefault, &testChildEnd);
  const pid_t keeper = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(done);
    if (!dieWithParent(keeper)) {
      _exit(1);
    }
    ::sigaction(SIGCHLD, &testChildEnd, nullptr);
    runChild(errorWriter, end, statement, context);
  }
  ::close(errorWriter);
  if (child > 0) {
    int status = 0;
    pid_t waited = 0;
    do {
      waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == child) {
      end.waitStatus = status;
      end.waited.store(1);
    }
  }
  char byte = 'D';
  while (::send(done, &byte, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
  while (::read(done, &byte, 1) < 0 && errno == EINTR) {
  }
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

std::string wantedText(std::optional<std::int64_t> wantedStatus, std::string_view pattern) {
  std::string wanted;
  if (!wantedStatus) {
    wanted = "an end other than exit status 0";
  } else {
    wanted = "exit status ";
    text::addInt(wanted, *wantedStatus);
  }
  wanted += ", with standard error matching ";
  appendValueText(wanted, pattern);
  return wanted;
}

// The shared record of the child's end, in fresh pages that every fork after this shares.
class SharedEnd {
 public:
  SharedEnd() {
    void* const memory = ::mmap(nullptr, sizeof(ChildEnd), PROT_READ | PROT_WRITE,
                                MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory != MAP_FAILED) {
      end_ = new (memory) ChildEnd;
    }
  }
  ~SharedEnd() {
    if (end_ != nullptr) {
      ::munmap(end_, sizeof(ChildEnd));
    }
  }
  SharedEnd(const SharedEnd&) = delete;
  SharedEnd& operator=(const SharedEnd&) = delete;

  ChildEnd* get() const noexcept { return end_; }

 private:
  ChildEnd* end_ = nullptr;
};

// Reaps the keeper, which has told its news and ends now. A test that ignores SIGCHLD has it
// reaped by the system, and one that reaps every child may have taken it: both are no error.
void reapKeeper(pid_t keeper) noexcept {
  int status = 0;
  while (::waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void verifyDeath(const CheckSite& site, bool fatal, std::optional<std::int64_t> wantedStatus,
                 std::string_view pattern, void (*statement)(void*), void* context) {
  const std::string wanted = wantedText(wantedStatus, pattern);
  if (wantedStatus && (*wantedStatus < 0 || *wantedStatus > 255)) {
    std::string ended = "not had: an exit status is 0 to 255, not ";
    text::addInt(ended, *wantedStatus);
    reportDeathFailure(site, fatal, std::move(ended), std::nullopt, wanted);
    return;
  }
  std::regex regex;
  try {
    regex.assign(pattern.begin(), pattern.end(), std::regex::ECMAScript);
  } catch (const std::regex_error& error) {
    reportDeathFailure(site, fatal, std::string("not had: the regex is not valid: ") + error.what(),
                       std::nullopt, wanted);
    return;
  }
  const SharedEnd shared;
  if (shared.get() == nullptr) {
    reportDeathFailure(site, fatal,
                       std::string("not had: no shared memory: ") + std::strerror(errno),
                       std::nullopt, wanted);
    return;
  }
  ChildEnd& end = *shared.get();
  int errorPipe[2];
  int done[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
    reportDeathFailure(site, fatal, std::string("not had: no pipe: ") + std::strerror(errno),
                       std::nullopt, wanted);
    return;
  }
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, done) != 0) {
    const int error = errno;
    closeBoth(errorPipe);
    reportDeathFailure(site, fatal, std::string("not had: no pipe: ") + std::strerror(error),
                       std::nullopt, wanted);
    return;
  }
  // Whatever the buffers hold is written once, by this process.
  std::fflush(nullptr);
  const pid_t testProcess = ::getpid();
  const pid_t keeper = ::fork();
  if (keeper == 0) {
    failureSink().becomeDeathCheckChild();
    ::close(errorPipe[0]);
    ::close(done[0]);
    runKeeper(testProcess, errorPipe[1], done[1], end, statement, context);
  }
  ::close(errorPipe[1]);
  ::close(done[1]);
  if (keeper < 0) {
    const int error = errno;
    ::close(errorPipe[0]);
    ::close(done[0]);
    reportDeathFailure(site, fatal, std::string("not had: fork failed: ") + std::strerror(error),
                       std::nullopt, wanted);
    return;
  }
  std::size_t errorTotal = 0;
  const std::string standardError = drain(errorPipe[0], KeptBytes, errorTotal);
  ::close(errorPipe[0]);
  // The keeper's word that the child's end is stored, or the end of the socket if it died first.
  char byte = 0;
  while (::read(done[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(done[0]);
  reapKeeper(keeper);

  const std::uint32_t how = end.statement.load();
  const int status = end.waitStatus;
  std::string ended;
  bool endHolds = false;
  if (how == Returned) {
    ended = "a return from the statement";
  } else if (how == Raised) {
    ended = std::string(end.raised, end.raisedSize) + " raised by the statement";
  } else if (end.waited.load() == 0) {
    ended = "an end that cannot be told";
  } else if (WIFSIGNALED(status)) {
    ended = signalText(WTERMSIG(status));
    endHolds = !wantedStatus;
  } else if (WIFEXITED(status)) {
    ended = "exit status ";
    text::addInt(ended, WEXITSTATUS(status));
    endHolds = wantedStatus ? WEXITSTATUS(status) == *wantedStatus : WEXITSTATUS(status) != 0;
  } else {
    ended = "an end that cannot be told";
  }
  if (endHolds && std::regex_search(standardError, regex)) {
    return;
  }
  reportDeathFailure(site, fatal, std::move(ended), shownError(standardError, errorTotal), wanted);
}

}  // namespace qor::harness
