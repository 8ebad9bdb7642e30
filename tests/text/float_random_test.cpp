// Seeded random bit patterns: 10,000,000 per run, in shards that CTest runs as separate cases.
// Every pattern goes through checkFloat (strtod round trip, std::to_chars's digits and point,
// reference layout); a mismatch prints the input bits in hex. The seed of shard i is
// BaseSeed + i, or QOR_TEXT_RANDOM_SEED + i when that environment variable is set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "float_check.hpp"

namespace {

constexpr int Shards = 8;
constexpr int PatternsPerShard = 1250000;  // 8 x 1,250,000 = 10,000,000 per run
constexpr std::uint64_t BaseSeed = 0x51a9e0b0d7e4f00d;

std::uint64_t baseSeed() {
  if (const char* s = std::getenv("QOR_TEXT_RANDOM_SEED")) return std::strtoull(s, nullptr, 0);
  return BaseSeed;
}

class RandomBitPatterns : public ::testing::TestWithParam<int> {};

TEST_P(RandomBitPatterns, TextReadsBackAndMatchesToCharsDigits) {
  const std::uint64_t seed = baseSeed() + static_cast<std::uint64_t>(GetParam());
  std::mt19937_64 rng(seed);
  int failures = 0;
  for (int i = 0; i < PatternsPerShard; ++i) {
    const std::uint64_t bits = rng();
    const std::string message = qor::text::testing::checkFloat(bits);
    if (!message.empty()) {
      ADD_FAILURE() << message << " (seed " << seed << ", pattern " << i << ")";
      if (++failures == 20) break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomBitPatterns, ::testing::Range(0, Shards));

}  // namespace
