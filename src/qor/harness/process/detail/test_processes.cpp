// The parent's side of the test processes: forking a worker or a fresh process, feeding a
// worker, one poll over every pipe so that no process blocks on a full one, reaping (a stopped
// process too), and the time limit; and the child's side: the loop that runs the tests it is
// given.
#include "qor/harness/process/detail/test_processes.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "qor/harness/process/detail/own_descriptors.hpp"
#include "qor/harness/process/detail/test_watch.hpp"
#include "qor/harness/report/detail/failure_record.hpp"
#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/detail/signal_name.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

// A process that outlives its test's limit by this much is ended by the parent: its own watch
// ends it within SignalGrace of the limit unless the whole process is held (stopped, say).
constexpr std::chrono::seconds KillGrace = SignalGrace + std::chrono::seconds{1};

// A process and its group: a test may have moved its process into another group (the parent's,
// say) and stopped it there, out of reach of its group's end.
void endProcessAndGroup(pid_t pid) noexcept {
  ::kill(pid, SIGKILL);
  ::kill(-pid, SIGKILL);
}

// The descriptors the parent keeps free while it starts processes: the six ends of a new
// process's pipes while a dead one's are still open, and the report files it writes between
// repetitions.
constexpr int SpareDescriptors = 8;

bool outOfDescriptors() noexcept { return errno == EMFILE || errno == ENFILE; }

void closeIfOpen(int& fd) noexcept {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// "killed by SIGSEGV", "stopped by SIGTTIN", "exit status 3".
std::string endText(int waitStatus, int stopSignal) {
  const auto signalText = [](int signal) {
    const char* const name = runtime::signalName(signal);
    std::string text = name != nullptr ? name : "signal ";
    if (name == nullptr) {
      text::addInt(text, signal);
    }
    return text;
  };
  if (stopSignal != 0) {
    return "stopped by " + signalText(stopSignal);
  }
  if (WIFSIGNALED(waitStatus)) {
    return "killed by " + signalText(WTERMSIG(waitStatus));
  }
  std::string text = "exit status ";
  text::addInt(text, WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1);
  return text;
}

[[noreturn]] void raiseCannotStart(const char* why) {
  runtime::raiseExceptionEx(runtime::IOError(std::string("cannot start a test's process: ") + why),
                            "IOError");
}

// A worker's next test, as the parent sent it; none when the parent closed the socket (or the
// test closed the worker's end).
std::optional<std::size_t> readCommand(int commands, FileIdentity identity) {
  std::uint64_t position = 0;
  std::size_t got = 0;
  while (got < sizeof position) {
    if (!stillNames(commands, identity)) {
      return std::nullopt;
    }
    const ssize_t count =
        ::read(commands, reinterpret_cast<char*>(&position) + got, sizeof position - got);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return std::nullopt;
    }
    got += static_cast<std::size_t>(count);
  }
  return static_cast<std::size_t>(position);
}

}  // namespace

SharedVerdicts::SharedVerdicts(std::size_t count)
    : size_(std::max<std::size_t>(count, 1) * sizeof(SharedVerdict)) {
  void* const memory =
      ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    raiseCannotStart("no shared memory");
  }
  verdicts_ = static_cast<SharedVerdict*>(memory);
  for (std::size_t index = 0; index < size_ / sizeof(SharedVerdict); ++index) {
    new (verdicts_ + index) SharedVerdict{};
  }
}

SharedVerdicts::~SharedVerdicts() { ::munmap(verdicts_, size_); }

void SharedVerdicts::reset(std::size_t index) noexcept {
  SharedVerdict& verdict = verdicts_[index];
  verdict.failures.store(0);
  verdict.ended.store(0);
  verdict.checks.store(0);
  verdict.skipReasonLength.store(0);
}

void SharedVerdicts::clear() noexcept {
  for (std::size_t index = 0; index < size_ / sizeof(SharedVerdict); ++index) {
    reset(index);
  }
}

TestProcesses::TestProcesses(const ProcessOptions& options, std::size_t tests, RunTestAt runTestAt,
                             EnterTestProcess enterTestProcess, LeaveWorker leaveWorker)
    : options_(options),
      runTestAt_(std::move(runTestAt)),
      enterTestProcess_(std::move(enterTestProcess)),
      leaveWorker_(std::move(leaveWorker)),
      records_(tests, TestRecord(options.outputLimit)),
      verdicts_(tests) {
  options_.jobs = std::max<std::size_t>(options_.jobs, 1);
}

TestProcesses::~TestProcesses() {
  for (Process& process : processes_) {
    if (!process.reaped) {
      endProcessAndGroup(process.pid);
      int status = 0;
      while (::waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    closeIfOpen(process.commands);
    closeIfOpen(process.events);
    closeIfOpen(process.output);
  }
  adopted_.endAll();
}

namespace {

// A worker known to wait for a test: alive, given none, and staying.
bool idle(const auto& process) noexcept {
  return !process.reaped && !process.running && !process.leaving;
}

}  // namespace

bool TestProcesses::canStart() const noexcept {
  if (processes_.size() < options_.jobs) {
    return true;
  }
  return !options_.freshPerTest && std::any_of(processes_.begin(), processes_.end(),
                                               [](const Process& p) { return idle(p); });
}

std::optional<std::size_t> TestProcesses::returnedTest() const noexcept {
  if (returned_.empty()) {
    return std::nullopt;
  }
  return returned_.front();
}

void TestProcesses::startOver() {
  for (TestRecord& record : records_) {
    record = TestRecord(options_.outputLimit);
  }
  verdicts_.clear();
  returned_.clear();
}

std::size_t TestProcesses::runningCount() const noexcept {
  return static_cast<std::size_t>(std::count_if(processes_.begin(), processes_.end(),
                                                [](const Process& p) { return p.running; }));
}

bool TestProcesses::start(std::size_t position) {
  TestRecord& record = records_[position];
  record.started = true;
  record.startedAt = ProcessClock::now();
  if (options_.freshPerTest) {
    Process* const fresh = fork(position);
    if (fresh == nullptr) {
      record.started = false;
      return false;
    }
    fresh->running = position;
    fresh->tookIt = true;
    fresh->lastTaken = position;
    std::erase(returned_, position);
    return true;
  }
  const auto waiting =
      std::find_if(processes_.begin(), processes_.end(), [](const Process& p) { return idle(p); });
  Process* const found = waiting != processes_.end() ? &*waiting : fork(std::nullopt);
  if (found == nullptr) {
    record.started = false;
    return false;
  }
  Process& worker = *found;
  worker.between = CapturedOutput(options_.outputLimit);
  // Only the time the test runs counts, not the worker's start; taken before the send, so that the
  // worker's own watch never starts before it (a worker may run the test before the send returns),
  // and a test that its watch timed out has run its limit by this clock too.
  record.startedAt = ProcessClock::now();
  const std::uint64_t command = position;
  // A send, not a write: a worker that just died must not end the parent by SIGPIPE; its death
  // is seen when it is reaped, and fails the test.
  ssize_t sent = 0;
  do {
    sent = ::send(worker.commands, &command, sizeof command, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  worker.running = position;
  worker.tookIt = false;
  std::erase(returned_, position);
  return true;
}

bool TestProcesses::restart(std::size_t position) {
  records_[position] = TestRecord(options_.outputLimit);
  verdicts_.reset(position);
  return start(position);
}

bool TestProcesses::descriptorsToSpare() const noexcept {
  int spare[SpareDescriptors];
  int made = 0;
  while (made < SpareDescriptors &&
         (spare[made] = ::fcntl(signals_.wakeupFd(), F_DUPFD_CLOEXEC, 0)) >= 0) {
    ++made;
  }
  for (int index = 0; index < made; ++index) {
    ::close(spare[index]);
  }
  return made == SpareDescriptors;
}

TestProcesses::Process* TestProcesses::fork(std::optional<std::size_t> only) {
  int commands[2] = {-1, -1};
  int events[2] = {-1, -1};
  int output[2] = {-1, -1};
  const auto closeAll = [&] {
    for (int* ends : {commands, events, output}) {
      closeIfOpen(ends[0]);
      closeIfOpen(ends[1]);
    }
  };
  const char* failed = nullptr;
  if (!only && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0) {
    failed = "no socket";
  } else if (::pipe2(events, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
    failed = "no pipe";
  }
  // Out of descriptors with processes running: the tests run in those, and the parent keeps some
  // descriptors to spare for its own files.
  if (!processes_.empty() &&
      ((failed != nullptr && outOfDescriptors()) || (failed == nullptr && !descriptorsToSpare()))) {
    closeAll();
    options_.jobs = processes_.size();
    limitedTo_ = processes_.size();
    return nullptr;
  }
  if (failed != nullptr) {
    closeAll();
    raiseCannotStart(failed);
  }
  // Nothing the parent buffered may be written twice, once by the child.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    closeIfOpen(commands[0]);
    ::close(events[0]);
    ::close(output[0]);
    runInChild(only, commands[1], events[1], output[1]);
  }
  closeIfOpen(commands[1]);
  ::close(events[1]);
  ::close(output[1]);
  if (pid < 0) {
    closeIfOpen(commands[0]);
    ::close(events[0]);
    ::close(output[0]);
    raiseCannotStart("fork failed");
  }
  // Both sides set the group, so that it is set whichever runs first.
  ::setpgid(pid, pid);
  // The parent's ends only: a read after the process ended must not wait for a process the test
  // left behind.
  ::fcntl(events[0], F_SETFL, O_NONBLOCK);
  ::fcntl(output[0], F_SETFL, O_NONBLOCK);
  Process& process = processes_.emplace_back();
  process.pid = pid;
  process.commands = commands[0];
  process.events = events[0];
  process.output = output[0];
  process.between = CapturedOutput(options_.outputLimit);
  return &process;
}

void TestProcesses::runInChild(std::optional<std::size_t> only, int commands, int events,
                               int output) {
  signals_.restoreInChild();
  // The other processes' ends are the parent's alone: a worker holding another's socket would
  // keep it from seeing the run's end.
  for (Process& other : processes_) {
    closeIfOpen(other.commands);
    closeIfOpen(other.events);
    closeIfOpen(other.output);
  }
  ::dup2(output, STDOUT_FILENO);
  ::dup2(output, STDERR_FILENO);
  ::close(output);
  // The process leads a group of its own, never the terminal's foreground one: reading the
  // terminal would stop it. Its tests read an empty input instead.
  const int nothing = ::open("/dev/null", O_RDONLY);
  if (nothing >= 0 && nothing != STDIN_FILENO) {
    ::dup2(nothing, STDIN_FILENO);
    ::close(nothing);
  }
  const auto writer = std::make_shared<EventWriter>(events);
  enterTestProcess_(writer);
  if (options_.limit) {
    setTimedOutStatus(TimedOutStatus);
  }
  const auto runOne = [&](std::size_t position) {
    writer->useVerdict(verdicts_[position]);
    try {
      runTestAt_(position);
    } catch (...) {
      // An exception that leaves a test's closing steps ends its suite in a run in one process:
      // here it ends the test's process, and the parent reports the test as dead.
      runtime::checkErrorState();
    }
    std::fflush(stdout);
    std::fflush(stderr);
  };
  if (only) {
    runOne(*only);
    writer->sendDone(true);
    _exit(0);
  }
  commands = movedHighDescriptor(commands);
  const FileIdentity identity = identityOf(commands);
  while (const std::optional<std::size_t> position = readCommand(commands, identity)) {
    if (!writer->sendStarted()) {
      break;
    }
    runOne(*position);
    // A test that closed the worker's descriptors ended the worker's use: the verdict in shared
    // memory tells the parent how the test ended, and a new worker takes the next test.
    const bool leaving = !stillNames(commands, identity);
    if (!writer->sendDone(leaving) || leaving) {
      break;
    }
  }
  // The worker ends as a program that ran its tests does: what is still to come from its forked
  // processes, its exit handlers and its static destructors, and a failure there goes to the
  // parent as one outside any test.
  leaveWorker_();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(0);
}

void TestProcesses::wait(std::optional<ProcessClock::time_point> until) {
  std::vector<pollfd> fds{{signals_.wakeupFd(), POLLIN, 0}};
  std::vector<std::pair<std::size_t, bool>> sources{{0, false}};  // the process, events or not
  int timeout = -1;
  const ProcessClock::time_point before = ProcessClock::now();
  if (until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*until - before);
    timeout = static_cast<int>(std::max<std::int64_t>(0, left.count() + 1));
  }
  for (std::size_t index = 0; index < processes_.size(); ++index) {
    Process& process = processes_[index];
    if (process.events >= 0) {
      fds.push_back({process.events, POLLIN, 0});
      sources.emplace_back(index, true);
    }
    if (process.output >= 0) {
      fds.push_back({process.output, POLLIN, 0});
      sources.emplace_back(index, false);
    }
    if (process.running && options_.limit && !records_[*process.running].killedForTime) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          killTime(records_[*process.running]) - before);
      const int wait = static_cast<int>(std::max<std::int64_t>(0, left.count() + 1));
      timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
  }
  const int ready = ::poll(fds.data(), fds.size(), timeout);
  if (ready < 0 && errno != EINTR) {
    runtime::raiseExceptionEx(runtime::IOError("cannot watch the tests' processes"), "IOError");
  }
  signals_.clearWakeups();
  for (std::size_t i = 1; ready > 0 && i < fds.size(); ++i) {
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      drain(processes_[sources[i].first], sources[i].second);
    }
  }
  reap();
  const ProcessClock::time_point now = ProcessClock::now();
  for (Process& process : processes_) {
    if (process.running && options_.limit) {
      TestRecord& record = records_[*process.running];
      if (!record.killedForTime && now >= killTime(record)) {
        endProcessAndGroup(process.pid);
        record.killedForTime = true;
      }
    }
  }
}

ProcessClock::time_point TestProcesses::killTime(const TestRecord& record) const {
  return record.startedAt + std::chrono::duration_cast<ProcessClock::duration>(*options_.limit) +
         KillGrace;
}

// One read; the pipe closes at its end, on an error, or when it is empty and its process has
// ended.
void TestProcesses::drain(Process& process, bool events) {
  int& fd = events ? process.events : process.output;
  if (fd < 0) {
    return;
  }
  char buffer[65536];
  const ssize_t count = ::read(fd, buffer, sizeof buffer);
  if (count > 0) {
    const std::string_view bytes(buffer, static_cast<std::size_t>(count));
    if (!events) {
      (process.running ? records_[*process.running].output : process.between).append(bytes);
      return;
    }
    process.reader.append(bytes);
    while (const std::optional<Event> event = process.reader.next()) {
      take(process, *event);
    }
  } else if (count == 0 || errno != EINTR) {
    if (count == 0 || errno != EAGAIN || process.reaped) {
      closeIfOpen(fd);
    }
  }
}

void TestProcesses::take(Process& process, const Event& event) {
  if (event.kind == EventKind::Outside) {
    outside_.push_back({process.lastTaken, std::string(event.record)});
    return;
  }
  if (!process.running) {
    return;
  }
  TestRecord& record = records_[*process.running];
  switch (event.kind) {
    case EventKind::Started:
      process.tookIt = true;
      process.lastTaken = process.running;
      ++process.taken;
      break;
    case EventKind::Failure:
      record.failures.append(event.record);
      break;
    case EventKind::Ended:
      record.end = readTestEnd(event.record);
      break;
    case EventKind::Done:
    case EventKind::Leaving: {
      // A fresh process's test is done when the process ends.
      if (options_.freshPerTest) {
        break;
      }
      process.leaving = event.kind == EventKind::Leaving;
      // A worker's test is done at its marker; everything it wrote is in the output pipe by then.
      char buffer[65536];
      while (process.output >= 0) {
        const ssize_t got = ::read(process.output, buffer, sizeof buffer);
        if (got > 0) {
          record.output.append(std::string_view(buffer, static_cast<std::size_t>(got)));
        } else if (got == 0 || errno != EINTR) {
          if (got == 0 || errno != EAGAIN) {
            closeIfOpen(process.output);
          }
          break;
        }
      }
      finishTest(process, false, 0);
      break;
    }
    case EventKind::Outside:
      break;
  }
}

void TestProcesses::drainToEnd(Process& process) {
  while (process.events >= 0 || process.output >= 0) {
    drain(process, process.events >= 0);
  }
}

void TestProcesses::finishTest(Process& process, bool processEnded, int waitStatus) {
  TestRecord& record = records_[*process.running];
  record.processEnded = processEnded;
  record.waitStatus = waitStatus;
  record.endedAt = ProcessClock::now();
  record.finished = true;
  // A test that finished by dying on its own before the interrupt is still reported.
  record.dropped = endingAll_ && processEnded && WIFSIGNALED(waitStatus) &&
                   WTERMSIG(waitStatus) == SIGKILL && !record.killedForTime;
  process.running.reset();
}

void TestProcesses::reap() {
  for (Process& process : processes_) {
    int status = 0;
    if (process.reaped || ::waitpid(process.pid, &status, WNOHANG | WUNTRACED) != process.pid) {
      continue;
    }
    if (WIFSTOPPED(status)) {
      // Stopped (by reading or setting the terminal, say), it would hold its test for ever: it
      // ends, and its test fails saying what stopped it.
      if (process.running) {
        records_[*process.running].stopSignal = WSTOPSIG(status);
      } else {
        process.stopSignal = WSTOPSIG(status);
      }
      endProcessAndGroup(process.pid);
      continue;
    }
    process.reaped = true;
    // Whatever the test left running in the group ends with it.
    ::kill(-process.pid, SIGKILL);
    // Everything the process wrote is in its pipes now.
    drainToEnd(process);
    closeIfOpen(process.commands);
    if (process.running && !process.tookIt && process.taken > 0) {
      // A worker that ran tests ended before it took this one: the test never ran, and runs
      // elsewhere. (One that never took any did not start, and its test fails with its end.)
      const std::size_t position = *process.running;
      records_[position] = TestRecord(options_.outputLimit);
      verdicts_.reset(position);
      returned_.push_back(position);
      process.running.reset();
    } else if (process.running) {
      finishTest(process, true, status);
    } else if (!endingAll_ &&
               (process.stopSignal != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
      // In one process this would end the run: it fails the run outside any test.
      Failure died;
      died.death = "a worker died outside any test: " + endText(status, process.stopSignal);
      died.output = process.between.text();
      outside_.push_back({process.lastTaken, failureRecord(died)});
    }
  }
  std::erase_if(processes_, [](const Process& p) { return p.reaped; });
  std::vector<pid_t> own;
  for (const Process& process : processes_) {
    own.push_back(process.pid);
  }
  adopted_.reapEnded(own);
}

void TestProcesses::endAll() {
  // The processes that ended before the interrupt are reaped as they ended.
  reap();
  endingAll_ = true;
  for (Process& process : processes_) {
    endProcessAndGroup(process.pid);
  }
  while (!processes_.empty()) {
    wait();
  }
  adopted_.endAll();
}

void TestProcesses::finishWorkers() {
  for (Process& process : processes_) {
    if (!process.running) {
      closeIfOpen(process.commands);
    }
  }
  while (!processes_.empty()) {
    wait();
  }
  adopted_.endAll();
}

}  // namespace qor::harness
