// The processes that run tests for the parent: long-lived workers (QORTEST_JOBS), each fed one
// test at a time over a socket and answering with the test's events and a done marker, or a
// fresh process per test (QORTEST_ISOLATE=1), forked for the test and done when it ends. Every
// process is forked after start-up, so it has the registry and the settings, and leads a
// process group of its own, so that ending it ends whatever its tests left running too; it is
// ended by its pid as well, in case a test took it out of its group. What left the group is
// adopted by the parent (adopted_processes.hpp) and ended with the run.
//
// The parent keeps one record per test of the plan: the test's failures and its captured output
// (each bounded), its end, and how its process ended when it ended with the test. A test has
// finished when its worker sent the done marker or its process ended: a process that a test left
// behind may hold the pipes, and is not waited for. A worker is given a test only while it waits
// for one; a worker that ends before it says it took a test it was given hands the test back, to
// run elsewhere. Failures outside any test that a process sends wait for the parent to take them;
// a worker that dies while it has no test (a thread its test left crashed it, say) is one too.
//
// The workers live as long as the pool: a pool kept through the repetitions of a run keeps them,
// and their state, from one repetition to the next.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qor/harness/process/detail/adopted_processes.hpp"
#include "qor/harness/process/detail/captured_output.hpp"
#include "qor/harness/process/detail/event_channel.hpp"
#include "qor/harness/process/detail/loop_signals.hpp"

namespace qor::harness {

using ProcessClock = std::chrono::steady_clock;

// What the parent gathered of one test.
struct TestRecord {
  explicit TestRecord(std::uint64_t outputLimit) : failures(outputLimit), output(outputLimit) {}

  CapturedFailures failures;
  // The end that the test's process sent; none when it sent none.
  std::optional<TestEnd> end;
  CapturedOutput output;
  bool started = false;
  bool finished = false;
  // The test's process ended before the test was done (a fresh process always does): the wait
  // status says how.
  bool processEnded = false;
  int waitStatus = 0;
  bool killedForTime = false;
  // The signal that stopped the test's process, which the parent then ended; 0 if none did.
  int stopSignal = 0;
  // Ended by the parent at an interrupt before it finished: not reported.
  bool dropped = false;
  ProcessClock::time_point startedAt;
  ProcessClock::time_point endedAt;
};

// A failure outside any test that a process sent (a record), after the test of the plan that
// the process took last; none when it took none.
struct OutsideFailure {
  std::optional<std::size_t> after;
  std::string record;
};

// One SharedVerdict per test of the plan, in memory that every test's process shares with the
// parent.
class SharedVerdicts {
 public:
  explicit SharedVerdicts(std::size_t count);
  ~SharedVerdicts();
  SharedVerdicts(const SharedVerdicts&) = delete;
  SharedVerdicts& operator=(const SharedVerdicts&) = delete;

  SharedVerdict& operator[](std::size_t index) noexcept { return verdicts_[index]; }
  // One verdict, or every verdict, as before any test ran.
  void reset(std::size_t index) noexcept;
  void clear() noexcept;

 private:
  std::size_t size_;
  SharedVerdict* verdicts_ = nullptr;
};

// Runs the test at a position of the plan in the calling process as a run in one process does.
using RunTestAt = std::function<void(std::size_t position)>;
// Makes a just-forked test process report to `events` alone, the events its parent reads (its
// failures outside any test among them), and leaves to the parent what a failure ends.
using EnterTestProcess = std::function<void(std::shared_ptr<EventWriter> events)>;
// In a worker that is about to end: reports what is still to be reported.
using LeaveWorker = std::function<void()>;

struct ProcessOptions {
  std::size_t jobs = 1;
  bool freshPerTest = false;
  // The time limit of a test, and its text as the settings gave it; none without a limit.
  std::optional<std::chrono::nanoseconds> limit;
  std::uint64_t outputLimit = 0;
};

class TestProcesses {
 public:
  TestProcesses(const ProcessOptions& options, std::size_t tests, RunTestAt runTestAt,
                EnterTestProcess enterTestProcess, LeaveWorker leaveWorker);
  // Ends every process and its group and waits for each, and every process adopted: an exception
  // leaves none behind.
  ~TestProcesses();
  TestProcesses(const TestProcesses&) = delete;
  TestProcesses& operator=(const TestProcesses&) = delete;

  // Whether a test can start now: a worker is idle, or fewer than `jobs` processes run.
  bool canStart() const noexcept;
  // Starts the test; false when there is no room for another process (the open-file limit), which
  // lowers the count of processes to those running.
  bool start(std::size_t position);
  // Starts a finished test again, with a fresh record and verdict: what its last run left must
  // have been read. False as start's.
  bool restart(std::size_t position);
  // A test that a worker handed back without running it, to start before the next one.
  std::optional<std::size_t> returnedTest() const noexcept;
  // The count of processes, when the open-file limit made it lower than `jobs`.
  std::optional<std::size_t> limitedTo() const noexcept { return limitedTo_; }
  // The records of the failures outside any test that processes sent since the last call.
  std::vector<OutsideFailure> takeOutsideFailures() { return std::exchange(outside_, {}); }
  // Every test as not started, for the next repetition of the plan; the workers stay.
  void startOver();
  // The tests started and not finished.
  std::size_t runningCount() const noexcept;
  // Waits until a pipe has data, a process ends, a limit passes, a signal comes or `until`
  // passes; records what came, and ends the group of a test past its limit.
  void wait(std::optional<ProcessClock::time_point> until = std::nullopt);
  // An interrupt: ends every process and its group; the tests that had not finished are dropped.
  // Then every process adopted ends.
  void endAll();
  // The end of the run: the workers are told to end, and waited for; their groups end, and every
  // process adopted.
  void finishWorkers();

  TestRecord& record(std::size_t position) noexcept { return records_[position]; }
  SharedVerdict& verdict(std::size_t position) noexcept { return verdicts_[position]; }
  const LoopSignals& signals() const noexcept { return signals_; }

 private:
  struct Process {
    pid_t pid = -1;
    int commands = -1;  // the parent's end of a worker's socket
    int events = -1;    // the read ends; -1 once drained to their end
    int output = -1;
    // The test it was given, and whether it said it took it.
    std::optional<std::size_t> running;
    bool tookIt = false;
    // The tests it took; a worker that took none and ends has not started.
    std::size_t taken = 0;
    // The last test it took: what fails outside any test there comes after it.
    std::optional<std::size_t> lastTaken;
    // It said it ends after its test (the test closed its command socket).
    bool leaving = false;
    EventReader reader;  // its events as they come
    // What a worker wrote while it had no test, and the signal that stopped it then.
    CapturedOutput between{0};
    int stopSignal = 0;
    bool reaped = false;
  };

  Process* fork(std::optional<std::size_t> only);
  [[noreturn]] void runInChild(std::optional<std::size_t> only, int commands, int events,
                               int output);
  bool descriptorsToSpare() const noexcept;
  void drain(Process& process, bool events);
  void take(Process& process, const Event& event);
  void drainToEnd(Process& process);
  void finishTest(Process& process, bool processEnded, int waitStatus);
  void reap();
  ProcessClock::time_point killTime(const TestRecord& record) const;

  ProcessOptions options_;
  RunTestAt runTestAt_;
  EnterTestProcess enterTestProcess_;
  LeaveWorker leaveWorker_;
  std::vector<TestRecord> records_;
  SharedVerdicts verdicts_;
  const LoopSignals signals_;
  AdoptedProcesses adopted_;
  std::vector<Process> processes_;
  std::vector<std::size_t> returned_;
  std::vector<OutsideFailure> outside_;
  std::optional<std::size_t> limitedTo_;
  bool endingAll_ = false;
};

}  // namespace qor::harness
