// The shuffle's parts: SplitMix64 against its published reference outputs, a bounded draw that
// stays in range and reaches every value, and Fisher-Yates giving a permutation that depends
// on the seed only.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <set>
#include <vector>

#include "qor/harness/run/detail/shuffle.hpp"

namespace qor::harness {
namespace {

TEST(SplitMix64, MatchesTheReferenceOutputs) {
  // The first outputs of the reference splitmix64.c seeded with 0.
  SplitMix64 generator(0);
  EXPECT_EQ(generator.next(), 0xe220a8397b1dcdafU);
  EXPECT_EQ(generator.next(), 0x6e789e6aa1b965f4U);
  EXPECT_EQ(generator.next(), 0x06c45d188009454fU);
}

TEST(SplitMix64, BoundedDrawReachesEveryValueAndNoOther) {
  for (const std::uint64_t bound : {1U, 2U, 3U, 7U, 14U}) {
    SplitMix64 generator(bound);
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 1000; ++i) {
      const std::uint64_t value = generator.below(bound);
      ASSERT_LT(value, bound);
      seen.insert(value);
    }
    EXPECT_EQ(seen.size(), bound);
  }
}

TEST(ShuffleInPlace, PermutesBySeed) {
  std::vector<int> order(14);
  std::iota(order.begin(), order.end(), 0);
  const auto shuffled = [&](std::uint64_t seed) {
    std::vector<int> items = order;
    SplitMix64 generator(seed);
    shuffleInPlace(std::span<int>(items), generator);
    return items;
  };
  EXPECT_EQ(shuffled(42), shuffled(42));
  EXPECT_NE(shuffled(42), shuffled(43));
  EXPECT_TRUE(std::is_permutation(order.begin(), order.end(), shuffled(42).begin()));
  // Every position can receive every item: over many seeds, item 0 visits all 14 places.
  std::set<std::ptrdiff_t> places;
  for (std::uint64_t seed = 0; seed < 500; ++seed) {
    const std::vector<int> items = shuffled(seed);
    places.insert(std::find(items.begin(), items.end(), 0) - items.begin());
  }
  EXPECT_EQ(places.size(), 14U);
}

}  // namespace
}  // namespace qor::harness
