// A shuffle that gives the same order for the same seed on every machine and standard library:
// the SplitMix64 generator (Steele, Lea and Flood, 2014), an unbiased bounded draw by rejection,
// and the Fisher-Yates shuffle (Durstenfeld's form, from the last position down).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace qor::harness {

class SplitMix64 {
 public:
  explicit constexpr SplitMix64(std::uint64_t seed) noexcept : state_(seed) {}

  constexpr std::uint64_t next() noexcept {
    // 0x9e3779b97f4a7c15 = 2^64 / golden ratio, rounded to odd; the mixing constants are the
    // published ones of SplitMix64.
    state_ += 0x9e3779b97f4a7c15U;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9U;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebU;
    return z ^ (z >> 31U);
  }

  // Uniform in [0, bound), bound > 0. Draws below 2^64 mod bound are rejected, so that every
  // residue is hit by exactly floor(2^64 / bound) draws.
  constexpr std::uint64_t below(std::uint64_t bound) noexcept {
    // (2^64 - bound) mod bound == 2^64 mod bound, computed without 128-bit arithmetic.
    const std::uint64_t threshold = (0U - bound) % bound;
    for (;;) {
      const std::uint64_t draw = next();
      if (draw >= threshold) {
        return draw % bound;
      }
    }
  }

 private:
  std::uint64_t state_;
};

// Fisher-Yates: position i, from the last down to 1, swaps with a uniform position in [0, i].
template <class T>
constexpr void shuffleInPlace(std::span<T> items, SplitMix64& generator) noexcept {
  for (std::size_t i = items.size(); i > 1; --i) {
    const auto j = static_cast<std::size_t>(generator.below(i));
    using std::swap;
    swap(items[i - 1], items[j]);
  }
}

}  // namespace qor::harness
