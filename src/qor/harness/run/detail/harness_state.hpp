// The harness's thread-local state behind a narrow interface: the registered formatters, the
// lines and records of the failure being reported, the test filters, the abort setting, the
// running test's status and the run's tally. Each thread has its own; only the thread that
// runs the tests ever touches it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/initialization.hpp"

namespace qor::harness {

class HarnessState {
 public:
  // Every delivery walks these first to last; registered entries are never removed.
  const std::vector<std::shared_ptr<OutputFormatter>>& formatters() const noexcept {
    return formatters_;
  }
  // Appends a formatter; a null entry is kept, and every delivery refuses it.
  void appendFormatter(std::shared_ptr<OutputFormatter> formatter);
  // Puts the console formatter in front of the added ones.
  void registerConsole(std::shared_ptr<OutputFormatter> console);
  bool consoleRegistered() const noexcept { return consoleRegistered_; }
  // The console is wanted when nothing is registered, or when a program asked for it beside
  // its own formatters.
  bool wantsConsole() const noexcept {
    return !consoleRegistered_ && (formatters_.empty() || consoleBeside_);
  }
  void chooseConsole(ConsoleReport choice) noexcept {
    consoleBeside_ = choice == ConsoleReport::Beside;
  }

  // The failure being reported: its lines oldest first, and the records of its check and
  // exception when there are any.
  void addCheckpoint(std::string_view line) { checkpoints_.emplace_back(line); }
  const std::vector<std::string>& checkpoints() const noexcept { return checkpoints_; }
  void setCheckFailure(CheckFailure failure);
  void setException(UnhandledException exception);
  const CheckFailure* checkFailure() const noexcept { return hasCheck_ ? &check_ : nullptr; }
  const UnhandledException* exception() const noexcept {
    return hasException_ ? &exception_ : nullptr;
  }
  // Empties the lines and drops the records.
  void clearFailure() noexcept;

  // Command-line filters; an empty set selects every test.
  void addFilter(std::string filter) { testsFilters_.insert(std::move(filter)); }
  const std::unordered_set<std::string>& filters() const noexcept { return testsFilters_; }

  // Set at harness start-up: the first failure report ends the process with status 1.
  void setAbortOnError(bool abort) noexcept { abortOnError_ = abort; }
  bool abortOnError() const noexcept { return abortOnError_; }

  // The running test's status: OK when it starts; only a failure report changes it.
  void startTest() noexcept { testStatusIMPL_ = TestStatus::OK; }
  void markFailed() noexcept { testStatusIMPL_ = TestStatus::FAILED; }
  TestStatus testStatus() const noexcept { return testStatusIMPL_; }

  // How the tests of the current run ended.
  void countTest(TestStatus status) noexcept;
  void startTally() noexcept { tally_ = {}; }
  RunSummary tally() const noexcept { return tally_; }

 private:
  std::vector<std::shared_ptr<OutputFormatter>> formatters_;
  bool consoleRegistered_ = false;
  bool consoleBeside_ = false;
  std::vector<std::string> checkpoints_;
  CheckFailure check_;
  bool hasCheck_ = false;
  UnhandledException exception_;
  bool hasException_ = false;
  std::unordered_set<std::string> testsFilters_;
  bool abortOnError_ = false;
  TestStatus testStatusIMPL_ = TestStatus::OK;
  RunSummary tally_;
};

// This thread's harness state.
HarnessState& harnessState() noexcept;

// A fresh state for this thread, as at program start; for tests that run the harness again.
void resetHarnessState();

}  // namespace qor::harness
