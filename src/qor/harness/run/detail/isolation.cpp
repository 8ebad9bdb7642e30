// The parent's side of isolation: a table of the suite's tests, each with its child, its two
// pipes (events and captured output) and how it ended; one poll loop that starts children while
// fewer than `jobs` run, drains every pipe so that no child blocks on a full one, reaps children
// as they end, and reports the finished tests in run order. A test has finished when its process
// has ended: a process it left behind may hold its pipes, and is not waited for.
#include "qor/harness/run/detail/isolation.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "qor/harness/run/detail/event_channel.hpp"
#include "qor/harness/run/detail/failure_report.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/loop_signals.hpp"
#include "qor/harness/run/detail/program_end.hpp"
#include "qor/harness/run/detail/test_tags.hpp"
#include "qor/harness/run/detail/test_watch.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/signals.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

using Clock = std::chrono::steady_clock;

// A child that outlives its limit by this much is killed by the parent: its own watch ends it
// within SignalGrace of the limit unless the whole process is held (stopped, say).
constexpr std::chrono::seconds KillGrace = SignalGrace + std::chrono::seconds{1};

struct Child {
  pid_t pid = -1;
  int events = -1;  // read ends; -1 once drained to their end
  int output = -1;
  std::string eventBytes;
  std::string outputBytes;
  bool reaped = false;
  int waitStatus = 0;
  bool killedForTime = false;
  Clock::time_point started;
  Clock::time_point ended;

  bool running() const noexcept { return pid > 0 && !reaped; }
  bool finished() const noexcept { return reaped && events < 0 && output < 0; }
};

void closeIfOpen(int& fd) noexcept {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

std::string signalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGBUS:
      return "SIGBUS";
    case SIGKILL:
      return "SIGKILL";
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGALRM:
      return "SIGALRM";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGSYS:
      return "SIGSYS";
    default:
      break;
  }
  std::string name = "signal ";
  text::addInt(name, signal);
  return name;
}

// One SharedVerdict per test of the suite, in memory that every child shares with the parent.
class SharedVerdicts {
 public:
  explicit SharedVerdicts(std::size_t count)
      : size_(std::max<std::size_t>(count, 1) * sizeof(SharedVerdict)) {
    void* const memory =
        ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
      runtime::raiseExceptionEx(runtime::IOError("cannot start a test's process: no shared memory"),
                                "IOError");
    }
    verdicts_ = static_cast<SharedVerdict*>(memory);
    for (std::size_t index = 0; index < size_ / sizeof(SharedVerdict); ++index) {
      new (verdicts_ + index) SharedVerdict{};
    }
  }
  ~SharedVerdicts() { ::munmap(verdicts_, size_); }
  SharedVerdicts(const SharedVerdicts&) = delete;
  SharedVerdicts& operator=(const SharedVerdicts&) = delete;

  SharedVerdict& operator[](std::size_t index) noexcept { return verdicts_[index]; }

 private:
  std::size_t size_;
  SharedVerdict* verdicts_ = nullptr;
};

// The child's work: its test as a run in one process runs it, its events to the pipe and its
// verdict to shared memory, its own writes to the other pipe. It never returns.
[[noreturn]] void runInChild(std::string_view testSuiteName, const Suite& suite,
                             const TestCase& test, const CallerLine& callerLine, int events,
                             SharedVerdict& verdict, int output, const LoopSignals& loopSignals) {
  loopSignals.restoreInChild();
  ::dup2(output, STDOUT_FILENO);
  ::dup2(output, STDERR_FILENO);
  ::close(output);
  HarnessState& state = harnessState();
  state.replaceFormatters({std::make_shared<EventWriter>(events, verdict)});
  Settings settings = state.settings();
  // The parent decides what a failure ends.
  settings.abortOnError = false;
  state.useSettings(std::move(settings));
  if (state.settings().timeout) {
    setTimedOutStatus(TimedOutStatus);
  }
  RunSummary tally;
  try {
    runTest(testSuiteName, suite, test, callerLine, tally);
  } catch (...) {
    // An exception that leaves a test's closing steps ends its suite in a run in one process: here
    // it ends the test's process, and the parent reports the test as dead.
    runtime::checkErrorState();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

class IsolatedRun {
 public:
  IsolatedRun(std::string_view testSuiteName, const Suite& suite,
              const std::vector<const TestCase*>& tests, const CallerLine& callerLine,
              RunSummary& tally)
      : suiteName_(testSuiteName),
        suite_(suite),
        tests_(tests),
        callerLine_(callerLine),
        tally_(tally),
        settings_(harnessState().settings()),
        children_(tests.size()),
        verdicts_(tests.size()) {}

  // Ends every child still running and closes every pipe left open: an exception leaves no
  // test's process behind.
  ~IsolatedRun() {
    for (std::size_t index = reported_; index < started_; ++index) {
      Child& child = children_[index];
      if (child.running()) {
        ::kill(child.pid, SIGKILL);
        while (::waitpid(child.pid, &child.waitStatus, 0) < 0 && errno == EINTR) {
        }
      }
      closeIfOpen(child.events);
      closeIfOpen(child.output);
    }
  }
  IsolatedRun(const IsolatedRun&) = delete;
  IsolatedRun& operator=(const IsolatedRun&) = delete;

  void run() {
    while (reported_ < tests_.size()) {
      while (!stopStarting_ && started_ < tests_.size() && runningCount() < settings_.jobs) {
        start(started_);
        ++started_;
      }
      if (LoopSignals::interrupted()) {
        endAtInterrupt();
      }
      reportFinished();
      if (aborted_) {
        break;
      }
      if (reported_ < tests_.size()) {
        waitForChildren();
      }
    }
    if (aborted_) {
      // The first failure was reported; the tests still running finish unreported, or end at
      // once on Ctrl-C.
      while (runningCount() > 0) {
        if (LoopSignals::interrupted()) {
          killRunning();
        }
        waitForChildren();
      }
      endProgramAtFirstFailure();
    }
  }

 private:
  // Only the tests between the first unreported and the last started can be running.
  std::size_t runningCount() const {
    return static_cast<std::size_t>(
        std::count_if(children_.begin() + static_cast<std::ptrdiff_t>(reported_),
                      children_.begin() + static_cast<std::ptrdiff_t>(started_),
                      [](const Child& c) { return c.running(); }));
  }

  void killRunning() {
    for (std::size_t index = reported_; index < started_; ++index) {
      if (children_[index].running()) {
        ::kill(children_[index].pid, SIGKILL);
      }
    }
  }

  void start(std::size_t index) {
    int events[2];
    int output[2];
    if (::pipe2(events, O_CLOEXEC) != 0) {
      raiseCannotStart("no pipe");
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
      ::close(events[0]);
      ::close(events[1]);
      raiseCannotStart("no pipe");
    }
    // Nothing the parent buffered may be written twice, once by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    Child& child = children_[index];
    child.started = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(events[0]);
      ::close(output[0]);
      runInChild(suiteName_, suite_, *tests_[index], callerLine_, events[1], verdicts_[index],
                 output[1], loopSignals_);
    }
    ::close(events[1]);
    ::close(output[1]);
    if (pid < 0) {
      ::close(events[0]);
      ::close(output[0]);
      raiseCannotStart("fork failed");
    }
    child.pid = pid;
    // The parent's ends only: a read after the child ended must not wait for a process the test
    // left behind.
    ::fcntl(events[0], F_SETFL, O_NONBLOCK);
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    child.events = events[0];
    child.output = output[0];
  }

  [[noreturn]] static void raiseCannotStart(const char* why) {
    runtime::raiseExceptionEx(
        runtime::IOError(std::string("cannot start a test's process: ") + why), "IOError");
  }

  // Waits until a pipe has data, a child ends, a limit passes, or Ctrl-C comes; drains, reaps,
  // and kills the children past their limit.
  void waitForChildren() {
    std::vector<pollfd> fds{{loopSignals_.wakeupFd(), POLLIN, 0}};
    std::vector<std::pair<Child*, bool>> sources{{nullptr, false}};  // the child, events or not
    int timeout = -1;
    const Clock::time_point before = Clock::now();
    for (std::size_t index = reported_; index < started_; ++index) {
      Child& child = children_[index];
      if (!child.running()) {
        continue;
      }
      if (child.events >= 0) {
        fds.push_back({child.events, POLLIN, 0});
        sources.emplace_back(&child, true);
      }
      if (child.output >= 0) {
        fds.push_back({child.output, POLLIN, 0});
        sources.emplace_back(&child, false);
      }
      if (settings_.timeout && !child.killedForTime) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(killTime(child) - before);
        const int wait = static_cast<int>(std::max<std::int64_t>(0, left.count() + 1));
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
      }
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) {
      runtime::raiseExceptionEx(runtime::IOError("cannot watch the tests' processes"), "IOError");
    }
    loopSignals_.clearWakeups();
    for (std::size_t i = 1; ready > 0 && i < fds.size(); ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        drain(*sources[i].first, sources[i].second);
      }
    }
    const Clock::time_point now = Clock::now();
    for (std::size_t index = reported_; index < started_; ++index) {
      Child& child = children_[index];
      if (!child.running()) {
        continue;
      }
      if (::waitpid(child.pid, &child.waitStatus, WNOHANG) == child.pid) {
        child.reaped = true;
        child.ended = now;
        // Everything the test's process wrote is in its pipes now.
        while (child.events >= 0) {
          drain(child, true);
        }
        while (child.output >= 0) {
          drain(child, false);
        }
      } else if (settings_.timeout && !child.killedForTime && now >= killTime(child)) {
        ::kill(child.pid, SIGKILL);
        child.killedForTime = true;
      }
    }
  }

  Clock::time_point killTime(const Child& child) const {
    return child.started + settings_.timeout->limit + KillGrace;
  }

  // One read; the pipe closes at its end, on an error, or when it is empty and its test's process
  // has ended.
  static void drain(Child& child, bool events) {
    int& fd = events ? child.events : child.output;
    std::string& bytes = events ? child.eventBytes : child.outputBytes;
    char buffer[65536];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      if (count == 0 || errno != EAGAIN || child.reaped) {
        closeIfOpen(fd);
      }
    }
  }

  // How a child that did not end its test normally died; `ended` whether the test ended.
  std::string deathOf(const Child& child, bool ended) const {
    const bool timedOut =
        child.killedForTime ||
        (WIFEXITED(child.waitStatus) && WEXITSTATUS(child.waitStatus) == TimedOutStatus &&
         settings_.timeout && child.ended - child.started >= settings_.timeout->limit);
    if (timedOut) {
      return "timed out after " + settings_.timeout->text + " s";
    }
    if (WIFSIGNALED(child.waitStatus)) {
      return "died: killed by " + signalName(WTERMSIG(child.waitStatus));
    }
    if (ended && WIFEXITED(child.waitStatus) && WEXITSTATUS(child.waitStatus) == 0) {
      return {};
    }
    std::string how = "died: exit status ";
    text::addInt(how, WIFEXITED(child.waitStatus) ? WEXITSTATUS(child.waitStatus) : -1);
    return how;
  }

  void reportFinished() {
    while (reported_ < tests_.size() && children_[reported_].finished() && !aborted_) {
      report(reported_);
      ++reported_;
    }
  }

  // Delivers a failure; under the abort setting the first one stops the run here.
  void deliver(Failure failure) {
    const bool endsRun = settings_.abortOnError;
    reportFailure(std::move(failure), AtFirstFailure::Return);
    if (endsRun) {
      aborted_ = true;
      stopStarting_ = true;
    }
  }

  void report(std::size_t index) {
    const TestCase& test = *tests_[index];
    Child& child = children_[index];
    const ChildReport received = readChildReport(child.eventBytes);
    // The events may have been cut off by the test (its descriptors closed): the shared verdict
    // says how the test ended and how many failures it had.
    const SharedVerdict& verdict = verdicts_[index];
    const std::uint8_t endedAs = verdict.ended.load();
    const bool ended = received.ended || endedAs != 0;
    const std::uint32_t failures = verdict.failures.load();
    RunningTest running;
    startTest(suiteName_, test, callerLine_, running);
    const RunningTestScope scope(running);
    for (const std::unique_ptr<ReceivedFailure>& failure : received.failures) {
      deliver(failure->failure);
      if (aborted_) {
        return;
      }
    }
    if (failures > received.failures.size()) {
      deliver(lostFailures(failures - received.failures.size()));
      if (aborted_) {
        return;
      }
    }
    const std::string death = deathOf(child, ended);
    TestStatus status = received.ended ? received.status
                        : endedAs != 0 ? static_cast<TestStatus>(endedAs - 1)
                                       : TestStatus::FAILED;
    if (!death.empty() || running.status == TestStatus::FAILED) {
      status = TestStatus::FAILED;
    }
    if (!death.empty()) {
      Failure died;
      died.death = death;
      died.output = std::move(child.outputBytes);
      deliver(std::move(died));
    } else if (status == TestStatus::FAILED && !child.outputBytes.empty()) {
      Failure output;
      output.output = std::move(child.outputBytes);
      deliver(std::move(output));
    }
    if (aborted_) {
      return;
    }
    endTest(TestResult{std::string(suiteName_), std::string(test.name()), status,
                       child.ended - child.started, received.skipReason, received.checks,
                       tagNames(test.tags())},
            callerLine_, tally_);
  }

  // The failures that the test's process counted but whose records did not come.
  static Failure lostFailures(std::size_t count) {
    Failure lost;
    if (count == 1) {
      lost.messages.emplace_back("a failure of the test did not reach the report");
    } else {
      std::string line;
      text::addInt(line, static_cast<std::int64_t>(count));
      line += " failures of the test did not reach the report";
      lost.messages.push_back(std::move(line));
    }
    return lost;
  }

  // Ctrl-C: every child ends, the tests that finished are reported in run order, and the run
  // ends by SIGINT through the disposition it had before.
  [[noreturn]] void endAtInterrupt() {
    killRunning();
    while (runningCount() > 0) {
      waitForChildren();
    }
    for (std::size_t index = reported_; index < started_; ++index) {
      if (!WIFSIGNALED(children_[index].waitStatus)) {
        report(index);
      }
    }
    std::fflush(stdout);
    loopSignals_.endByInterrupt();
  }

  std::string_view suiteName_;
  const Suite& suite_;
  const std::vector<const TestCase*>& tests_;
  const CallerLine& callerLine_;
  RunSummary& tally_;
  const Settings& settings_;
  std::vector<Child> children_;
  SharedVerdicts verdicts_;
  const LoopSignals loopSignals_;
  std::size_t reported_ = 0;
  std::size_t started_ = 0;
  bool stopStarting_ = false;
  bool aborted_ = false;
};

}  // namespace

void runIsolatedTests(std::string_view testSuiteName, const Suite& suite,
                      const std::vector<const TestCase*>& tests, const CallerLine& callerLine,
                      RunSummary& tally) {
  IsolatedRun(testSuiteName, suite, tests, callerLine, tally).run();
}

}  // namespace qor::harness
