// The parent's side of the test processes: forking a worker or a fresh process, feeding a
// worker, one poll over every pipe so that no process blocks on a full one, reaping, and the
// time limit; and the child's side: the loop that runs the tests it is given.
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
#include <memory>
#include <new>
#include <utility>

#include "qor/harness/process/detail/own_descriptors.hpp"
#include "qor/harness/process/detail/test_watch.hpp"
#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/exit.hpp"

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

void closeIfOpen(int& fd) noexcept {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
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

TestProcesses::TestProcesses(const ProcessOptions& options, std::size_t tests, RunTestAt runTestAt,
                             EnterTestProcess enterTestProcess)
    : options_(options),
      runTestAt_(std::move(runTestAt)),
      enterTestProcess_(std::move(enterTestProcess)),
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

bool TestProcesses::canStart() const noexcept {
  if (processes_.size() < options_.jobs) {
    return true;
  }
  return !options_.freshPerTest &&
         std::any_of(processes_.begin(), processes_.end(),
                     [](const Process& p) { return !p.reaped && !p.running; });
}

std::size_t TestProcesses::runningCount() const noexcept {
  return static_cast<std::size_t>(std::count_if(processes_.begin(), processes_.end(),
                                                [](const Process& p) { return p.running; }));
}

void TestProcesses::start(std::size_t position) {
  TestRecord& record = records_[position];
  record.started = true;
  record.startedAt = ProcessClock::now();
  if (options_.freshPerTest) {
    fork(position).running = position;
    return;
  }
  auto idle = std::find_if(processes_.begin(), processes_.end(),
                           [](const Process& p) { return !p.reaped && !p.running; });
  Process& worker = idle != processes_.end() ? *idle : fork(std::nullopt);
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
}

void TestProcesses::restart(std::size_t position) {
  records_[position] = TestRecord(options_.outputLimit);
  verdicts_[position].failures.store(0);
  verdicts_[position].ended.store(0);
  start(position);
}

TestProcesses::Process& TestProcesses::fork(std::optional<std::size_t> only) {
  int commands[2] = {-1, -1};
  int events[2];
  int output[2];
  if (!only && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0) {
    raiseCannotStart("no socket");
  }
  if (::pipe2(events, O_CLOEXEC) != 0) {
    closeIfOpen(commands[0]);
    closeIfOpen(commands[1]);
    raiseCannotStart("no pipe");
  }
  if (::pipe2(output, O_CLOEXEC) != 0) {
    closeIfOpen(commands[0]);
    closeIfOpen(commands[1]);
    ::close(events[0]);
    ::close(events[1]);
    raiseCannotStart("no pipe");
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
  return process;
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
    writer->sendDone();
    _exit(0);
  }
  commands = movedHighDescriptor(commands);
  const FileIdentity identity = identityOf(commands);
  while (const std::optional<std::size_t> position = readCommand(commands, identity)) {
    runOne(*position);
    // A test that closed the worker's descriptors ended the worker's use: the verdict in shared
    // memory tells the parent how the test ended, and a new worker takes the next test.
    if (!writer->sendDone() || !stillNames(commands, identity)) {
      break;
    }
  }
  _exit(0);
}

void TestProcesses::wait() {
  std::vector<pollfd> fds{{signals_.wakeupFd(), POLLIN, 0}};
  std::vector<std::pair<std::size_t, bool>> sources{{0, false}};  // the process, events or not
  int timeout = -1;
  const ProcessClock::time_point before = ProcessClock::now();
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
      if (process.running) {
        records_[*process.running].output.append(bytes);
      }
      return;
    }
    process.eventBytes.append(bytes);
    // A worker's test is done at its marker; everything it wrote is in the output pipe by then.
    if (!options_.freshPerTest && process.running && readChildReport(process.eventBytes).done) {
      while (process.output >= 0) {
        const ssize_t got = ::read(process.output, buffer, sizeof buffer);
        if (got > 0) {
          records_[*process.running].output.append(
              std::string_view(buffer, static_cast<std::size_t>(got)));
        } else if (got == 0 || errno != EINTR) {
          if (got == 0 || errno != EAGAIN) {
            closeIfOpen(process.output);
          }
          break;
        }
      }
      finishTest(process, false, 0);
    }
  } else if (count == 0 || errno != EINTR) {
    if (count == 0 || errno != EAGAIN || process.reaped) {
      closeIfOpen(fd);
    }
  }
}

void TestProcesses::drainToEnd(Process& process) {
  while (process.events >= 0 || process.output >= 0) {
    drain(process, process.events >= 0);
  }
}

void TestProcesses::finishTest(Process& process, bool processEnded, int waitStatus) {
  TestRecord& record = records_[*process.running];
  record.events = std::move(process.eventBytes);
  process.eventBytes.clear();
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
    if (process.reaped || ::waitpid(process.pid, &status, WNOHANG) != process.pid) {
      continue;
    }
    process.reaped = true;
    // Whatever the test left running in the group ends with it.
    ::kill(-process.pid, SIGKILL);
    // Everything the process wrote is in its pipes now.
    drainToEnd(process);
    closeIfOpen(process.commands);
    if (process.running) {
      finishTest(process, true, status);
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
