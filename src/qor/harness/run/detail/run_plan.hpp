// The run order of the selected tests: each suite's tests shuffled when a seed is given (all of
// a suite's tests, before selection, so that a filter does not change the relative order of the
// tests it keeps), then the filters' selection, then the shard's share by position across
// suites.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qor/harness/run/detail/shuffle.hpp"
#include "qor/harness/run/settings.hpp"

namespace qor::harness {

// One suite's tests in run order.
template <class SuiteRef, class TestRef>
struct PlannedSuite {
  SuiteRef suite;
  std::vector<TestRef> tests;
};

// suites: every suite in run order with all its tests in source order. selected(suite, test)
// applies the filters. One generator, seeded once, shuffles the suites in turn. A suite keeps
// its place even when none of its tests remain: its start and end are still reported.
template <class SuiteRef, class TestRef, class Selected>
std::vector<PlannedSuite<SuiteRef, TestRef>> planRun(
    std::vector<PlannedSuite<SuiteRef, TestRef>> suites, Selected&& selected,
    std::optional<std::uint64_t> shuffleSeed, std::optional<Shard> shard) {
  SplitMix64 generator(shuffleSeed.value_or(0));
  std::uint64_t position = 0;
  for (PlannedSuite<SuiteRef, TestRef>& planned : suites) {
    if (shuffleSeed) {
      shuffleInPlace(std::span<TestRef>(planned.tests), generator);
    }
    std::vector<TestRef> kept;
    for (const TestRef& test : planned.tests) {
      if (!selected(planned.suite, test)) {
        continue;
      }
      if (!shard || position % shard->total == shard->index) {
        kept.push_back(test);
      }
      ++position;
    }
    planned.tests = std::move(kept);
  }
  return suites;
}

}  // namespace qor::harness
