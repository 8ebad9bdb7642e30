// The failed tests of a program's last runs, kept in a small file of the cache folder
// (QORTEST_CACHE_DIR, .qor_cache in the working directory by default) so that the next run can
// take them alone (QORTEST_LAST_FAILED) or first (QORTEST_FAILED_FIRST). One file per program,
// named after the program's file and a hash of its path, so that two programs never mix their
// lists; one exact selector per line. Only a program on qor::harness_main keeps one.
#pragma once

#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qor/harness/run/detail/run_order.hpp"
#include "qor/harness/run/detail/run_plan.hpp"
#include "qor/harness/run/settings.hpp"

namespace qor::harness {

// The program whose failed tests are kept: its path, as the system names its executable. Set
// once by the provided main before the run; not safe to call while tests run.
void keepFailedTestsOf(std::string programPath);
// The path set by keepFailedTestsOf; none in a program with a main of its own.
const std::optional<std::string>& failedTestsProgram() noexcept;

// The file of `programPath`'s failed tests in `cacheFolder`:
// "<folder>/<program's file name>-<16 hex digits of the path's FNV-1a hash>.failed".
std::string failedTestsPath(std::string_view cacheFolder, std::string_view programPath);

// The selectors of the file's text, one per line, empty lines left out.
std::vector<std::string> parseFailedTests(std::string_view text);
// The file's text for the selectors, each on its own line.
std::string failedTestsText(const std::vector<std::string>& selectors);

// The list after a run: the earlier list without the tests that no longer exist or that ran
// now, then the tests that failed now, each once, in the order given.
std::vector<std::string> mergeFailedTests(const std::vector<std::string>& earlier,
                                          const std::set<std::string>& existing,
                                          const std::set<std::string>& ran,
                                          const std::vector<std::string>& failedNow);

// The plan with the failed tests only (`onlyFailed`) or first: each suite that holds one with
// its failed tests, then each suite with its other tests (a suite thus may come twice; one with
// no test keeps its place once), each in planned order. failed(suite, test) says whether a test
// failed. A plan in which no test failed is returned as it is.
template <class SuiteRef, class TestRef, class Failed>
std::vector<PlannedSuite<SuiteRef, TestRef>> orderFailedFirst(
    std::vector<PlannedSuite<SuiteRef, TestRef>> plan, Failed&& failed, bool onlyFailed) {
  std::vector<PlannedSuite<SuiteRef, TestRef>> first;
  std::vector<PlannedSuite<SuiteRef, TestRef>> rest;
  for (PlannedSuite<SuiteRef, TestRef>& planned : plan) {
    PlannedSuite<SuiteRef, TestRef> failedTests{planned.suite, {}};
    PlannedSuite<SuiteRef, TestRef> others{planned.suite, {}};
    for (const TestRef& test : planned.tests) {
      (failed(planned.suite, test) ? failedTests : others).tests.push_back(test);
    }
    const bool holdsFailed = !failedTests.tests.empty();
    if (holdsFailed) {
      first.push_back(std::move(failedTests));
    }
    if (!holdsFailed || !others.tests.empty()) {
      rest.push_back(std::move(others));
    }
  }
  if (first.empty()) {
    return plan;
  }
  if (!onlyFailed) {
    first.insert(first.end(), std::make_move_iterator(rest.begin()),
                 std::make_move_iterator(rest.end()));
  }
  return first;
}

// The file's selectors; none when it is missing or unreadable.
std::vector<std::string> readFailedTests(const std::string& path);
// Replaces the file whole: the text goes to a temporary file in the same folder, renamed over
// it, so that a reader never sees half a list. Creates the folder. False when it cannot.
bool writeFailedTests(const std::string& path, const std::vector<std::string>& selectors);

// The plan as QORTEST_LAST_FAILED or QORTEST_FAILED_FIRST asks, from the program's file; says on
// standard error when the last-failed run finds none and runs every selected test.
SuitePlan applyFailedTests(SuitePlan plan, const Settings& settings);

// Records the run's failed tests in the program's file at its end, when the program keeps one:
// attached before the run, written by writeRecord after it.
class FailedTestsRecord {
 public:
  explicit FailedTestsRecord(const Settings& settings);
  // The formatter that hears each test's end; null when nothing is kept.
  std::shared_ptr<OutputFormatter> listener() const { return listener_; }
  // Writes the file: the planned tests ran. Errors are let be: the next run just knows less.
  void writeRecord(const SuitePlan& plan) const;

 private:
  std::optional<std::string> path_;
  std::shared_ptr<OutputFormatter> listener_;
};

}  // namespace qor::harness
