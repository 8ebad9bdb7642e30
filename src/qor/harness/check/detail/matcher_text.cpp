// The matchers' work that needs no template: the text tests and their descriptions, the distance
// of numbers, and the pairing of elements with items behind UnorderedElementsAre. Pure functions,
// safe on any thread.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/check/matchers.hpp"

namespace qor::harness::matching {

bool TextMatcher::holdsFor(std::string_view bytes) const noexcept {
  switch (test_) {
    case TextTest::Equals:
      return bytes == text_;
    case TextTest::StartsWith:
      return bytes.starts_with(text_);
    case TextTest::EndsWith:
      return bytes.ends_with(text_);
  }
  return false;
}

std::string TextMatcher::describe() const {
  const char* verb = "equals ";
  if (test_ == TextTest::StartsWith) {
    verb = "starts with ";
  } else if (test_ == TextTest::EndsWith) {
    verb = "ends with ";
  }
  return verb + ::qor::harness::valueText(std::string_view(text_));
}

namespace {

// The float's position on one line of all its values in order, -0 and +0 at the same place:
// the bits of the magnitude, negated for a negative value.
template <class Bits, class Float>
std::int64_t orderedPosition(Float x) noexcept {
  constexpr int SignShift = static_cast<int>(sizeof(Bits) * 8 - 1);
  const auto bits = std::bit_cast<Bits>(x);
  const auto magnitude = static_cast<std::int64_t>(bits & ~(Bits{1} << SignShift));
  return (bits >> SignShift) != 0 ? -magnitude : magnitude;
}

std::uint64_t distance(std::int64_t a, std::int64_t b) noexcept {
  // The difference of two positions below 2^63 in magnitude fits an unsigned 64-bit integer.
  return a < b ? static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a)
               : static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b);
}

}  // namespace

std::uint64_t ulpDistance(double a, double b) noexcept {
  if (std::isnan(a) || std::isnan(b)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return distance(orderedPosition<std::uint64_t>(a), orderedPosition<std::uint64_t>(b));
}

std::uint64_t ulpDistance(float a, float b) noexcept {
  if (std::isnan(a) || std::isnan(b)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return distance(orderedPosition<std::uint32_t>(a), orderedPosition<std::uint32_t>(b));
}

bool withinUlps(double value, double target, std::uint64_t ulps) noexcept {
  return !std::isnan(value) && !std::isnan(target) && ulpDistance(value, target) <= ulps;
}

bool withinUlps(float value, float target, std::uint64_t ulps) noexcept {
  return !std::isnan(value) && !std::isnan(target) && ulpDistance(value, target) <= ulps;
}

bool pairsEveryElement(std::string_view fits, std::size_t count) {
  constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
  // The element each item is paired with so far.
  std::vector<std::size_t> elementOf(count, None);
  // The next item each element on the current path tries.
  std::vector<std::size_t> nextItem(count, 0);
  std::vector<bool> itemSeen(count);
  std::vector<std::size_t> path;
  for (std::size_t first = 0; first < count; ++first) {
    // Search for a path of alternately unpaired and paired edges from this element to a free
    // item; turning it over pairs one more element and keeps every earlier one paired.
    itemSeen.assign(count, false);
    path.assign(1, first);
    nextItem[first] = 0;
    bool paired = false;
    while (!path.empty() && !paired) {
      const std::size_t element = path.back();
      if (nextItem[element] == count) {
        path.pop_back();
        continue;
      }
      const std::size_t item = nextItem[element]++;
      if (fits[element * count + item] == '\0' || itemSeen[item]) {
        continue;
      }
      itemSeen[item] = true;
      if (elementOf[item] == None) {
        // Each element on the path takes the item it tried last.
        for (const std::size_t onPath : path) {
          elementOf[nextItem[onPath] - 1] = onPath;
        }
        paired = true;
      } else {
        nextItem[elementOf[item]] = 0;
        path.push_back(elementOf[item]);
      }
    }
    // No path now means none later: an element left out once stays out.
    if (!paired) {
      return false;
    }
  }
  return true;
}

}  // namespace qor::harness::matching
