// The parent's loop: start tests while processes are free, wait for what comes, report the
// failures outside any test as they come and the finished tests in run order with their suites'
// starts and ends; the abort setting's end and the end at an interrupt.
#include "qor/harness/run/detail/process_run.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qor/harness/process/detail/test_processes.hpp"
#include "qor/harness/report/detail/failure_record.hpp"
#include "qor/harness/run/detail/delivery.hpp"
#include "qor/harness/run/detail/failure_report.hpp"
#include "qor/harness/run/detail/forked_failures.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/process_test_report.hpp"
#include "qor/harness/run/detail/program_end.hpp"
#include "qor/harness/run/detail/run_progress.hpp"
#include "qor/harness/run/detail/running_test.hpp"
#include "qor/harness/run/detail/suite_run.hpp"
#include "qor/harness/run/initialization.hpp"
#include "qor/harness/run/run_protocol.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

// The writer of this test's process, which passes failures outside any test on to the parent.
// Never destroyed: a static destructor may still fail outside any test.
std::shared_ptr<EventWriter>* eventsToParent = nullptr;

bool passOnOutsideTests(const Failure& failure) {
  return eventsToParent != nullptr && (*eventsToParent)->failureOutsideTests(failure);
}

// A test's process reports its events to the parent alone; the parent decides what a failure
// ends.
void enterTestProcess(std::shared_ptr<EventWriter> events) {
  eventsToParent = new std::shared_ptr<EventWriter>(events);
  routeFailuresOutsideTests(passOnOutsideTests);
  HarnessState& state = harnessState();
  state.replaceFormatters({std::move(events)});
  Settings settings = state.settings();
  settings.abortOnError = false;
  // The parent runs a failed test again, in a process of the pool.
  settings.retries = 0;
  state.useSettings(std::move(settings));
}

// "Warning: the limit on open files leaves room for N of the M processes that QORTEST_JOBS asks
// for; the tests run in N\n".
std::string fewerProcessesLine(std::size_t room, std::size_t asked) {
  std::string line = "Warning: the limit on open files leaves room for ";
  text::addInt(line, static_cast<std::int64_t>(room));
  line += " of the ";
  text::addInt(line, static_cast<std::int64_t>(asked));
  line += " processes that QORTEST_JOBS asks for; the tests run in ";
  text::addInt(line, static_cast<std::int64_t>(room));
  line += '\n';
  return line;
}

// Before a line that goes out beside the formatters'.
void eraseProgress() {
  if (ProgressLine* const progress = progressLine()) {
    const std::lock_guard lock(harnessState().reportLock());
    progress->erase();
  }
}

}  // namespace

class PlanInProcesses::Runner {
  // A test of the plan, by its suite's place in the plan.
  struct PlanEntry {
    std::size_t suite;
    const TestCase* test;
  };

 public:
  Runner(const SuitePlan& plan, bool announceEmpty) : plan_(plan), announceEmpty_(announceEmpty) {
    for (std::size_t suite = 0; suite < plan.size(); ++suite) {
      names_.emplace_back(plan[suite].suite->name());
      for (const TestCase* test : plan[suite].tests) {
        entries_.push_back({suite, test});
      }
    }
    attempts_.resize(entries_.size());
    judged_.resize(entries_.size(), false);
    const Settings& settings = harnessState().settings();
    ProcessOptions options;
    options.jobs = static_cast<std::size_t>(settings.jobs.value_or(1));
    options.freshPerTest = settings.isolate;
    if (settings.timeout) {
      options.limit = settings.timeout->limit;
    }
    options.outputLimit = settings.outputLimit;
    asked_ = options.jobs;
    const auto runTestAt = [this](std::size_t position) {
      const PlanEntry& entry = entries_[position];
      RunSummary tally;
      runTest(names_[entry.suite], *plan_[entry.suite].suite, *entry.test, callerLine_, tally);
    };
    processes_ = std::make_unique<TestProcesses>(options, entries_.size(), runTestAt,
                                                 enterTestProcess, collectLateForkedFailures);
  }

  void run(RunSummary& tally, bool last) {
    tally_ = &tally;
    if (runs_++ > 0) {
      processes_->startOver();
      for (std::vector<AttemptReport>& attempts : attempts_) {
        attempts.clear();
      }
      judged_.assign(entries_.size(), false);
      retries_.clear();
    }
    reported_ = 0;
    nextSuite_ = 0;
    openSuite_.reset();
    try {
      drive(*processes_, last);
      passSuitesBefore(plan_.size());
    } catch (...) {
      // As when a test's closing steps raise in one process: the suite ends, then the run.
      if (openSuite_) {
        callerLine_.mark();
        suiteEnded();
      }
      throw;
    }
  }

 private:
  void drive(TestProcesses& processes, bool last) {
    std::size_t next = 0;
    while (reported_ < entries_.size()) {
      judgeFinished(processes, next);
      startTests(processes, next);
      if (LoopSignals::interrupted()) {
        endAtInterrupt(processes);
      }
      reportOutsideTests(processes);
      while (reported_ < entries_.size() && judged_[reported_]) {
        if (!report(processes, reported_)) {
          endAtFirstFailure(processes);
        }
        ++reported_;
        reportOutsideTests(processes);
      }
      if (reported_ < entries_.size()) {
        processes.wait(showProgress(processes, next));
      }
    }
    if (last) {
      processes.finishWorkers();
    }
    reportOutsideTests(processes, true);
  }

  // Draws the progress line with the tests running now, the first `started` of the plan being
  // the only ones that can be; returns when the line is first due, for the wait to end then.
  std::optional<ProcessClock::time_point> showProgress(TestProcesses& processes,
                                                       std::size_t started) {
    ProgressLine* const progress = progressLine();
    if (progress == nullptr) {
      return std::nullopt;
    }
    std::vector<std::string> running;
    for (std::size_t position = reported_; position < started; ++position) {
      const TestRecord& record = processes.record(position);
      if (record.started && !record.finished) {
        const PlanEntry& entry = entries_[position];
        running.push_back(progressName(names_[entry.suite], entry.test->name()));
      }
    }
    const std::lock_guard lock(harnessState().reportLock());
    progress->running(std::move(running));
    progress->draw();
    return progress->dueAt();
  }

  // A test that a worker handed back first, then the next of the plan, while a process is free.
  // A retry before either: the report waits for it, in run order.
  void startTests(TestProcesses& processes, std::size_t& next) {
    while (!retries_.empty() && processes.canStart() && processes.restart(retries_.front())) {
      retries_.erase(retries_.begin());
    }
    while (retries_.empty() && processes.canStart()) {
      const std::optional<std::size_t> returned = processes.returnedTest();
      if (!returned && next == entries_.size()) {
        break;
      }
      if (!processes.start(returned ? *returned : next)) {
        break;
      }
      next += returned ? 0 : 1;
    }
    if (const std::optional<std::size_t> room = processes.limitedTo(); room && !saidLimit_) {
      saidLimit_ = true;
      eraseProgress();
      runtime::showErrorMessage2(fewerProcessesLine(*room, asked_));
    }
  }

  // What the processes said fails outside any test fails the run here, once the report has
  // passed the test after which it came (or at once, `all`): in run order, as in one process,
  // where a test after the run's end or its first failure under the abort setting never ran.
  void reportOutsideTests(TestProcesses& processes, bool all = false) {
    for (OutsideFailure& failure : processes.takeOutsideFailures()) {
      outside_.push_back(std::move(failure));
    }
    const auto due = [&](const OutsideFailure& failure) {
      return all || !failure.after || *failure.after < reported_;
    };
    for (const OutsideFailure& failure : outside_) {
      if (due(failure)) {
        if (const std::unique_ptr<ReceivedFailure> received = readFailureRecord(failure.record)) {
          reportFailureOutsideTests(received->failure);
        }
      }
    }
    std::erase_if(outside_, due);
  }

  // Reads each test started and finished since it was last judged: a failed one with retries
  // left waits for one, any other is ready for its report.
  void judgeFinished(TestProcesses& processes, std::size_t started) {
    const Settings& settings = harnessState().settings();
    // Under the abort setting the first failure ends the run: it is reported, not retried.
    const std::uint64_t retries = settings.abortOnError ? 0 : settings.retries;
    for (std::size_t position = reported_; position < started; ++position) {
      if (judged_[position] || !processes.record(position).finished ||
          std::find(retries_.begin(), retries_.end(), position) != retries_.end()) {
        continue;
      }
      if (retries == 0) {
        // Read when reported, with all its process left in the pipes by then.
        judged_[position] = true;
        continue;
      }
      attempts_[position].push_back(
          readAttempt(processes.record(position), processes.verdict(position)));
      if (attempts_[position].back().status == TestStatus::FAILED &&
          attempts_[position].size() <= retries) {
        retries_.push_back(position);
      } else {
        judged_[position] = true;
      }
    }
  }

  // False when the abort setting stopped the run at one of its failures.
  bool report(TestProcesses& processes, std::size_t position) {
    const PlanEntry& entry = entries_[position];
    reachSuite(entry.suite);
    // A test not read yet is read now: one run without retries, or at an interrupt the run it
    // finished last (one waiting for a retry was read already).
    const bool awaitsRetry =
        std::find(retries_.begin(), retries_.end(), position) != retries_.end();
    if ((!judged_[position] || attempts_[position].empty()) && !awaitsRetry) {
      attempts_[position].push_back(
          readAttempt(processes.record(position), processes.verdict(position)));
    }
    judged_[position] = true;
    if (reportTestRecord(names_[entry.suite], *entry.test, callerLine_, attempts_[position],
                         *tally_) == ReportEnd::AtFirstFailure) {
      return false;
    }
    if (position + 1 == entries_.size() || entries_[position + 1].suite != entry.suite) {
      closeSuite();
    }
    return true;
  }

  // Starts the suite, after the suites before it that have no tests of their own.
  void reachSuite(std::size_t suite) {
    if (openSuite_ && *openSuite_ == suite) {
      return;
    }
    passSuitesBefore(suite);
    openSuite(suite);
  }

  // The suites before `end` not reached yet have no tests: each is announced, or passed over.
  void passSuitesBefore(std::size_t end) {
    for (; nextSuite_ < end; ++nextSuite_) {
      if (announceEmpty_) {
        openSuite(nextSuite_);
        closeSuite();
      }
    }
  }

  void openSuite(std::size_t suite) {
    // Outside the suite's protection: if it raises, no formatter hears of the suite.
    ensureInitialized();
    nextSuite_ = suite + 1;
    openSuite_ = suite;
    deliverToFormatters([&](OutputFormatter& formatter) { formatter.suiteStarted(names_[suite]); });
  }

  void closeSuite() {
    openSuite_.reset();
    callerLine_.mark();
    suiteEnded();
  }

  // The first failure was reported; the tests still running finish unreported, or end at once
  // at an interrupt. What fails outside any test from here on goes unreported too: one process
  // would have ended at that first failure.
  [[noreturn]] void endAtFirstFailure(TestProcesses& processes) {
    while (processes.runningCount() > 0) {
      if (LoopSignals::interrupted()) {
        processes.endAll();
        break;
      }
      processes.wait();
    }
    processes.finishWorkers();
    endProgramAtFirstFailure();
  }

  // Every process's group ends; the tests that finished are reported in run order, and the run
  // ends as the signal asks.
  [[noreturn]] void endAtInterrupt(TestProcesses& processes) {
    eraseProgress();
    processes.endAll();
    reportOutsideTests(processes, true);
    for (std::size_t position = reported_; position < entries_.size(); ++position) {
      const TestRecord& record = processes.record(position);
      const bool awaitsRetry =
          std::find(retries_.begin(), retries_.end(), position) != retries_.end();
      if (((record.finished && !record.dropped) || judged_[position] || awaitsRetry) &&
          !report(processes, position)) {
        break;
      }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    processes.signals().endByInterrupt();
  }

  const SuitePlan& plan_;
  bool announceEmpty_;
  RunSummary* tally_ = nullptr;
  const CallerLine callerLine_;
  std::vector<std::string> names_;
  std::vector<PlanEntry> entries_;
  // Per test of the plan: its finished runs so far, and whether the last of them is its last.
  std::vector<std::vector<AttemptReport>> attempts_;
  std::vector<bool> judged_;
  // The tests waiting to run again, oldest first.
  std::vector<std::size_t> retries_;
  std::unique_ptr<TestProcesses> processes_;
  // The failures outside any test waiting for the report to pass their test.
  std::vector<OutsideFailure> outside_;
  std::size_t asked_ = 0;
  bool saidLimit_ = false;
  std::size_t runs_ = 0;
  std::size_t reported_ = 0;
  std::size_t nextSuite_ = 0;
  std::optional<std::size_t> openSuite_;
};

PlanInProcesses::PlanInProcesses(const SuitePlan& plan, bool announceEmpty)
    : runner_(std::make_unique<Runner>(plan, announceEmpty)) {}

PlanInProcesses::~PlanInProcesses() = default;

void PlanInProcesses::run(RunSummary& tally, bool last) { runner_->run(tally, last); }

}  // namespace qor::harness
