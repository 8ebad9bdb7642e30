// The run order and the plan of run_order.hpp.
#include "qor/harness/run/detail/run_order.hpp"

#include <algorithm>
#include <string_view>

#include "qor/harness/run/initialization.hpp"

namespace qor::harness {

std::vector<const Suite*> suitesInRunOrder() {
  std::vector<const Suite*> suites;
  for (const Suite* suite = registeredSuites.first; suite != nullptr;
       suite = suite->nextRegistered()) {
    suites.push_back(suite);
  }
  // Stable, so suites with the same name and the same file keep the order in which the
  // registration list holds them.
  std::stable_sort(suites.begin(), suites.end(), [](const Suite* a, const Suite* b) {
    if (a->name() != b->name()) {
      return a->name() < b->name();
    }
    // The views make this a comparison of the paths' text; comparing the bare pointers would order
    // by address.
    return std::string_view(a->file()) < std::string_view(b->file());
  });
  return suites;
}

std::vector<const TestCase*> testsInRunOrder(const Suite& suite) {
  std::vector<const TestCase*> tests;
  for (const TestCase* test = suite.firstTest(); test != nullptr; test = test->next()) {
    tests.push_back(test);
  }
  // Only the path is compared. Tests of one file keep the order of the suite's own list, which an
  // unstable sort could lose.
  std::stable_sort(tests.begin(), tests.end(), [](const TestCase* a, const TestCase* b) {
    return std::string_view(a->file()) < std::string_view(b->file());
  });
  return tests;
}

SuitePlan planSuites(const std::vector<const Suite*>& suites, const Settings& settings) {
  SuitePlan plan;
  for (const Suite* suite : suites) {
    plan.push_back({suite, testsInRunOrder(*suite)});
  }
  // Gets the unselected tests too, since the shuffle must see them. Shard positions count selected
  // tests only, across all suites: with total 2 and index 1, five selected tests at positions 0 to
  // 4 leave 1 and 3.
  return planRun(
      std::move(plan),
      [](const Suite* suite, const TestCase* test) {
        return shouldRun(suite->name(), test->name(), test->tags());
      },
      settings.shuffleSeed, settings.shard);
}

// A suite left without tests stays in the plan but adds no name here.
std::vector<TestName> plannedTestNames(const SuitePlan& plan) {
  std::vector<TestName> names;
  for (const PlannedTests& planned : plan) {
    for (const TestCase* test : planned.tests) {
      names.push_back({planned.suite->name(), test->name()});
    }
  }
  return names;
}

}  // namespace qor::harness
