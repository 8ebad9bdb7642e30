// The plan of a run over plain names: shards that split the selection by position across suites
// into disjoint shares that together make the whole, a shuffle fixed by its seed that keeps the
// relative order of the tests a filter selects, and suites that keep their place when emptied.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qor/harness/run/detail/run_plan.hpp"

namespace {

using qor::harness::planRun;
using qor::harness::Shard;
using Plan = std::vector<qor::harness::PlannedSuite<std::string, std::string>>;

// Three suites of 3, 0 and 7 tests, named "<suite>/<n>".
Plan suites() {
  Plan plan;
  for (const auto& [name, count] : {std::pair{"a", 3}, std::pair{"b", 0}, std::pair{"c", 7}}) {
    plan.push_back({name, {}});
    for (int i = 0; i < count; ++i) {
      plan.back().tests.push_back(std::string(name) + "/" + std::to_string(i));
    }
  }
  return plan;
}

bool all(const std::string&, const std::string&) { return true; }
bool notEvery3rd(const std::string&, const std::string& test) { return test.back() % 3 != 0; }

std::vector<std::string> flattened(const Plan& plan) {
  std::vector<std::string> tests;
  for (const auto& suite : plan) {
    tests.insert(tests.end(), suite.tests.begin(), suite.tests.end());
  }
  return tests;
}

TEST(RunPlanTest, ShardsPartitionTheSelectionByPosition) {
  for (const auto selected : {&all, &notEvery3rd}) {
    const std::vector<std::string> whole =
        flattened(planRun(suites(), selected, std::nullopt, std::nullopt));
    for (std::uint64_t total = 1; total <= 12; ++total) {
      std::vector<std::string> union_;
      for (std::uint64_t index = 0; index < total; ++index) {
        const Plan plan = planRun(suites(), selected, std::nullopt, Shard{total, index});
        // Every suite keeps its place, emptied or not.
        ASSERT_EQ(plan.size(), 3U);
        const std::vector<std::string> share = flattened(plan);
        for (std::size_t k = 0; k < share.size(); ++k) {
          const auto position = static_cast<std::uint64_t>(
              std::find(whole.begin(), whole.end(), share[k]) - whole.begin());
          EXPECT_EQ(position % total, index) << share[k];
        }
        union_.insert(union_.end(), share.begin(), share.end());
      }
      std::sort(union_.begin(), union_.end());
      std::vector<std::string> sortedWhole = whole;
      std::sort(sortedWhole.begin(), sortedWhole.end());
      EXPECT_EQ(union_, sortedWhole) << total << " shards";
    }
  }
}

TEST(RunPlanTest, TheShuffleIsFixedBySeedAndFiltersKeepItsOrder) {
  const std::vector<std::string> once = flattened(planRun(suites(), all, 42U, std::nullopt));
  EXPECT_EQ(flattened(planRun(suites(), all, 42U, std::nullopt)), once);
  std::set<std::vector<std::string>> orders;
  for (const std::uint64_t seed : {0ULL, 1ULL, 2ULL, 18446744073709551615ULL}) {
    orders.insert(flattened(planRun(suites(), all, seed, std::nullopt)));
  }
  EXPECT_GT(orders.size(), 1U);
  // The filter applies after the shuffle: the tests it keeps stand in the shuffled order.
  std::vector<std::string> kept;
  std::copy_if(once.begin(), once.end(), std::back_inserter(kept),
               [](const std::string& test) { return notEvery3rd("", test); });
  EXPECT_EQ(flattened(planRun(suites(), notEvery3rd, 42U, std::nullopt)), kept);
  // Each suite is shuffled within itself.
  const Plan plan = planRun(suites(), all, 42U, std::nullopt);
  for (const auto& suite : plan) {
    for (const std::string& test : suite.tests) {
      EXPECT_EQ(test.substr(0, 1), suite.suite);
    }
  }
}

}  // namespace
