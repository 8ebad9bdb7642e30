// The matchers of QOR_CHK_THAT, named in namespace qor::match: on text (Equals, Contains,
// StartsWith, EndsWith, Matches), on numbers (WithinAbs, WithinRel, WithinUlps), on ranges
// (Contains, SizeIs, IsEmpty, ElementsAre, UnorderedElementsAre, Each), on any value (Predicate),
// and the compositions m1 && m2, m1 || m2 and !m of these and of any matcher of one's own (a type
// with `bool match(const T&) const` and `std::string describe() const`).
//
// Text is any narrow or UTF-8 string (std::string, std::string_view, C strings and arrays, their
// char8_t kinds), compared byte by byte; a null C string holds no text and fails every text
// matcher. Where a range matcher is given a plain value in place of a matcher, it compares with
// == as QOR_CHK does (integers by value, texts by their bytes). A text matcher copies its text;
// the others keep what they are given as it is (a C string or a string_view as a view). A
// matcher may be used from many threads at once when its parts may. Matches compiles its
// expression in the library (detail/matcher_regex.cpp): no test file parses <regex>, and a
// program that never names Matches links no regex engine.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "qor/harness/check/check_that.hpp"
#include "qor/harness/check/detail/check_report.hpp"
#include "qor/harness/check/detail/decompose.hpp"
#include "qor/harness/check/detail/near.hpp"

#include "qor/runtime/detail/system_macros_push.hpp"

// The matchers' types and what they share; qor::match below names the ones a test writes.

namespace qor::harness::matching {

// Narrow and UTF-8 strings of every kind.
template <class T>
concept Text = std::convertible_to<const T&, std::string_view> ||
    std::convertible_to<const T&, std::u8string_view>;

template <class T>
concept Range = requires(const T& range) {
  std::begin(range);
  std::end(range);
};

// The bytes of a text; false for a null C string, which holds none.
template <Text T>
bool textOf(const T& value, std::string_view& bytes) {
  if constexpr (std::is_pointer_v<T>) {
    if (value == nullptr) {
      return false;
    }
  }
  if constexpr (std::convertible_to<const T&, std::string_view>) {
    bytes = std::string_view(value);
  } else {
    const std::u8string_view units(value);
    bytes = std::string_view(reinterpret_cast<const char*>(units.data()), units.size());
  }
  return true;
}

template <Text T>
std::string textCopy(const T& value) {
  std::string_view bytes;
  return textOf(value, bytes) ? std::string(bytes) : std::string();
}

// Whether an element fits what a range matcher expects of it: a matcher's match, texts by their
// bytes, anything else by ==.
template <class Element, class Expected>
bool fits(const Element& element, const Expected& expected) {
  if constexpr (Matcher<Expected>) {
    return static_cast<bool>(expected.match(element));
  } else if constexpr (Text<Element> && Text<Expected>) {
    std::string_view elementBytes;
    std::string_view expectedBytes;
    const bool elementIsText = textOf(element, elementBytes);
    return elementIsText == textOf(expected, expectedBytes) && elementBytes == expectedBytes;
  } else {
    return detail::compare<Comparison::Equal>(element, expected);
  }
}

// An expected item in a list of them: a matcher's description, or a value's text.
template <class Expected>
std::string describeItem(const Expected& expected) {
  if constexpr (Matcher<Expected>) {
    return std::string(expected.describe());
  } else {
    return ::qor::harness::valueText(expected);
  }
}

// What is expected of one value, read after "each element" or "a size that".
template <class Expected>
std::string describeWant(const Expected& expected) {
  if constexpr (Matcher<Expected>) {
    return std::string(expected.describe());
  } else {
    return "equals " + ::qor::harness::valueText(expected);
  }
}

// --- text ---

enum class TextTest : std::uint8_t { Equals, StartsWith, EndsWith };

// Equals, StartsWith and EndsWith.
class TextMatcher {
 public:
  TextMatcher(TextTest test, std::string text) : test_(test), text_(std::move(text)) {}

  template <class T>
  bool match(const T& value) const {
    static_assert(Text<T>, "a text matcher takes a string-like value");
    std::string_view bytes;
    return textOf(value, bytes) && holdsFor(bytes);
  }
  std::string describe() const;

 private:
  bool holdsFor(std::string_view bytes) const noexcept;

  TextTest test_;
  std::string text_;
};

// Matches: the whole text matches an ECMAScript regular expression, byte by byte. The expression
// is compiled once, when the matcher is made; one that does not compile raises ValueError.
class RegexMatcher {
 public:
  explicit RegexMatcher(std::string pattern);
  RegexMatcher(const RegexMatcher& other);
  RegexMatcher(RegexMatcher&& other) noexcept;
  RegexMatcher& operator=(const RegexMatcher& other);
  RegexMatcher& operator=(RegexMatcher&& other) noexcept;
  ~RegexMatcher();

  template <class T>
  bool match(const T& value) const {
    static_assert(Text<T>, "Matches takes a string-like value");
    std::string_view bytes;
    return textOf(value, bytes) && matchesWhole(bytes);
  }
  std::string describe() const;

 private:
  struct Compiled;
  bool matchesWhole(std::string_view bytes) const;

  std::string pattern_;
  Compiled* compiled_;  // owned; null only once moved from
};

// Contains: on a text, a substring (or a character); on a range, an element that fits.
template <class Needle>
struct ContainsMatcher {
  Needle needle;

  template <class T>
  bool match(const T& value) const {
    if constexpr (Text<T> && (std::same_as<Needle, std::string> || std::same_as<Needle, char>)) {
      std::string_view bytes;
      return textOf(value, bytes) && bytes.find(needle) != std::string_view::npos;
    } else {
      static_assert(Range<T>, "Contains takes a text or a range");
      for (const auto& element : value) {
        if (fits(element, needle)) {
          return true;
        }
      }
      return false;
    }
  }
  std::string describe() const {
    if constexpr (Matcher<Needle>) {
      return "contains an element that " + std::string(needle.describe());
    } else {
      return "contains " + ::qor::harness::valueText(needle);
    }
  }
};

// --- numbers ---

// The number matchers measure as QOR_CHK_NEAR does: two integers by their exact distance, any
// floating operand in the widest floating type among the operands, so that neither a 64-bit
// integer nor a long double is rounded to a double first.

// |value - target| <= fraction * max(|value|, |target|), or the two are equal; a NaN fails, and an
// infinity is near only itself.
template <class V, class T, class F>
constexpr bool withinRelative(V value, T target, F fraction) noexcept {
  if constexpr (detail::AnyInteger<V> && detail::AnyInteger<T>) {
    const auto a = detail::signedMagnitude(value);
    const auto b = detail::signedMagnitude(target);
    if (a.negative == b.negative && a.magnitude == b.magnitude) {
      return true;
    }
    // A magnitude of 64 bits or fewer is exact in a long double; the product rounds once.
    const auto largest = a.magnitude < b.magnitude ? b.magnitude : a.magnitude;
    const long double bound =
        detail::convertTo<long double>(fraction) * static_cast<long double>(largest);
    return detail::integerDistanceWithin(detail::integerDistance(a, b), bound);
  } else {
    using Operands = detail::NearFloating<V, T>;
    using Wide =
        std::conditional_t<std::floating_point<F> && (std::numeric_limits<F>::digits >
                                                      std::numeric_limits<Operands>::digits),
                           F, Operands>;
    const auto a = detail::convertTo<Wide>(value);
    const auto b = detail::convertTo<Wide>(target);
    if (a <= b && a >= b) {  // equal, infinities included; written so -Wfloat-equal is quiet
      return true;
    }
    constexpr Wide Largest = std::numeric_limits<Wide>::max();
    // Past here an infinity would be near every finite value, as inf * fraction is inf.
    if (!(a >= -Largest && a <= Largest && b >= -Largest && b <= Largest)) {
      return false;
    }
    const Wide magnitudeA = a < 0 ? -a : a;
    const Wide magnitudeB = b < 0 ? -b : b;
    const Wide largest = magnitudeA < magnitudeB ? magnitudeB : magnitudeA;
    return (a < b ? b - a : a - b) <= detail::convertTo<Wide>(fraction) * largest;
  }
}
// How many steps of the type's representable values lie from a to b, -0 and +0 being one value;
// UINT64_MAX when either is a NaN.
std::uint64_t ulpDistance(double a, double b) noexcept;
std::uint64_t ulpDistance(float a, float b) noexcept;
// At most `ulps` steps apart; a NaN fails.
bool withinUlps(double value, double target, std::uint64_t ulps) noexcept;
bool withinUlps(float value, float target, std::uint64_t ulps) noexcept;

template <class Target, class Margin>
struct WithinAbsMatcher {
  Target target;
  Margin margin;

  template <class T>
  bool match(const T& value) const {
    static_assert(std::is_arithmetic_v<T>, "WithinAbs takes a number");
    // |value - target| <= margin, or the two are equal (infinities too); a NaN fails.
    return detail::isNear(value, target, margin);
  }
  std::string describe() const {
    return "is within " + ::qor::harness::valueText(margin) + " of " +
           ::qor::harness::valueText(target);
  }
};

template <class Target, class Fraction>
struct WithinRelMatcher {
  Target target;
  Fraction fraction;

  template <class T>
  bool match(const T& value) const {
    static_assert(std::is_arithmetic_v<T>, "WithinRel takes a number");
    return withinRelative(value, target, fraction);
  }
  std::string describe() const {
    return "is within a fraction " + ::qor::harness::valueText(fraction) + " of " +
           ::qor::harness::valueText(target);
  }
};

// Measured in the value's own type: a float's steps for a float, a double's for a double.
template <class Target>
struct WithinUlpsMatcher {
  Target target;
  std::uint64_t ulps;

  template <class T>
  bool match(const T& value) const {
    static_assert(std::same_as<T, float> || std::same_as<T, double>,
                  "WithinUlps takes a float or a double");
    return withinUlps(value, static_cast<T>(target), ulps);
  }
  std::string describe() const {
    return "is within " + ::qor::harness::valueText(ulps) + (ulps == 1 ? " ULP of " : " ULPs of ") +
           ::qor::harness::valueText(target);
  }
};

// --- ranges ---

template <Range T>
std::size_t rangeSize(const T& range) {
  if constexpr (requires(const T& sized) { std::size(sized); }) {
    return static_cast<std::size_t>(std::size(range));
  } else {
    std::size_t size = 0;
    for (auto it = std::begin(range); it != std::end(range); ++it) {
      ++size;
    }
    return size;
  }
}

// SizeIs: the size of a text (in bytes) or of a range is a number, or fits a matcher.
template <class Expected>
struct SizeIsMatcher {
  Expected expected;

  template <class T>
  bool match(const T& value) const {
    std::size_t size = 0;
    if constexpr (Text<T>) {
      std::string_view bytes;
      if (!textOf(value, bytes)) {
        return false;
      }
      size = bytes.size();
    } else {
      static_assert(Range<T>, "SizeIs takes a text or a range");
      size = rangeSize(value);
    }
    return fits(size, expected);
  }
  std::string describe() const {
    if constexpr (Matcher<Expected>) {
      return "has a size that " + std::string(expected.describe());
    } else {
      return "has size " + ::qor::harness::valueText(expected);
    }
  }
};

struct IsEmptyMatcher {
  template <class T>
  bool match(const T& value) const {
    if constexpr (Text<T>) {
      std::string_view bytes;
      return textOf(value, bytes) && bytes.empty();
    } else {
      static_assert(Range<T>, "IsEmpty takes a text or a range");
      return !(std::begin(value) != std::end(value));
    }
  }
  std::string describe() const { return "is empty"; }
};

template <class Items>
std::string describeItems(const Items& items) {
  std::string text = "{";
  std::apply(
      [&](const auto&... item) {
        [[maybe_unused]] std::size_t index = 0;
        ((text += index++ == 0 ? "" : ", ", text += describeItem(item)), ...);
      },
      items);
  return text + "}";
}

// ElementsAre: as many elements as items, each fitting its item in order.
template <class... Items>
struct ElementsAreMatcher {
  std::tuple<Items...> items;

  template <class T>
  bool match(const T& value) const {
    static_assert(Range<T>, "ElementsAre takes a range");
    auto it = std::begin(value);
    const auto end = std::end(value);
    bool allFit = true;
    std::apply(
        [&](const auto&... item) {
          ((allFit = allFit && it != end && fits(*it, item) && (static_cast<void>(++it), true)),
           ...);
        },
        items);
    return allFit && !(it != end);
  }
  std::string describe() const { return "has elements " + describeItems(items); }
};

// Whether each of `count` elements can be paired with an item of its own among `count` items,
// given `fits`, a row of `count` bytes per element with byte j nonzero when the element fits item
// j. Augmenting paths (Kuhn's method): O(count^3) at worst, and no recursion.
bool pairsEveryElement(std::string_view fits, std::size_t count);

// UnorderedElementsAre: as many elements as items, and each element paired with an item it fits,
// every item with one element.
template <class... Items>
struct UnorderedElementsAreMatcher {
  std::tuple<Items...> items;

  template <class T>
  bool match(const T& value) const {
    static_assert(Range<T>, "UnorderedElementsAre takes a range");
    constexpr std::size_t count = sizeof...(Items);
    // A byte per element and item; <vector> would cost every test file a parse.
    std::string fitsByElement;
    std::size_t elements = 0;
    for (const auto& element : value) {
      if (elements == count) {
        return false;
      }
      std::apply(
          [&](const auto&... item) {
            (fitsByElement.push_back(fits(element, item) ? '\1' : '\0'), ...);
          },
          items);
      ++elements;
    }
    return elements == count && pairsEveryElement(fitsByElement, count);
  }
  std::string describe() const { return "has elements " + describeItems(items) + " in any order"; }
};

template <class Expected>
struct EachMatcher {
  Expected expected;

  template <class T>
  bool match(const T& value) const {
    static_assert(Range<T>, "Each takes a range");
    for (const auto& element : value) {
      if (!fits(element, expected)) {
        return false;
      }
    }
    return true;
  }
  std::string describe() const { return "each element " + describeWant(expected); }
};

// --- any value ---

template <class Callable>
struct PredicateMatcher {
  Callable predicate;
  std::string description;

  template <class T>
  bool match(const T& value) const {
    static_assert(std::is_invocable_v<const Callable&, const T&>,
                  "the predicate cannot be called with this value");
    return static_cast<bool>(predicate(value));
  }
  std::string describe() const { return description; }
};

// --- compositions ---

enum class Joint : std::uint8_t { None, And, Or, Not };

template <class M>
inline constexpr Joint JointOf = Joint::None;

template <class First, class Second>
struct AllOfMatcher {
  First first;
  Second second;

  template <class T>
  bool match(const T& value) const {
    return static_cast<bool>(first.match(value)) && static_cast<bool>(second.match(value));
  }
  std::string describe() const;
};

template <class First, class Second>
struct AnyOfMatcher {
  First first;
  Second second;

  template <class T>
  bool match(const T& value) const {
    return static_cast<bool>(first.match(value)) || static_cast<bool>(second.match(value));
  }
  std::string describe() const;
};

template <class Negated>
struct NotMatcher {
  Negated negated;

  template <class T>
  bool match(const T& value) const {
    return !static_cast<bool>(negated.match(value));
  }
  std::string describe() const;
};

template <class First, class Second>
inline constexpr Joint JointOf<AllOfMatcher<First, Second>> = Joint::And;
template <class First, class Second>
inline constexpr Joint JointOf<AnyOfMatcher<First, Second>> = Joint::Or;
template <class Negated>
inline constexpr Joint JointOf<NotMatcher<Negated>> = Joint::Not;

// A part's description inside a composition: "and" inside "or", "or" inside "and", and either
// inside "not", in parentheses, so that the text reads as the matcher was built.
template <class M>
std::string describePart(const M& part, Joint outer) {
  std::string text(part.describe());
  constexpr Joint inner = JointOf<M>;
  if ((inner == Joint::And || inner == Joint::Or) && inner != outer) {
    return "(" + text + ")";
  }
  return text;
}

template <class First, class Second>
std::string AllOfMatcher<First, Second>::describe() const {
  return describePart(first, Joint::And) + " and " + describePart(second, Joint::And);
}
template <class First, class Second>
std::string AnyOfMatcher<First, Second>::describe() const {
  return describePart(first, Joint::Or) + " or " + describePart(second, Joint::Or);
}
template <class Negated>
std::string NotMatcher<Negated>::describe() const {
  return "not " + describePart(negated, Joint::Not);
}

// A matcher as an operand, taken by a forwarding reference.
template <class T>
concept MatcherOperand = Matcher<std::remove_cvref_t<T>>;

template <MatcherOperand First, MatcherOperand Second>
AllOfMatcher<std::remove_cvref_t<First>, std::remove_cvref_t<Second>> operator&&(First&& first,
                                                                                 Second&& second) {
  return {std::forward<First>(first), std::forward<Second>(second)};
}

template <MatcherOperand First, MatcherOperand Second>
AnyOfMatcher<std::remove_cvref_t<First>, std::remove_cvref_t<Second>> operator||(First&& first,
                                                                                 Second&& second) {
  return {std::forward<First>(first), std::forward<Second>(second)};
}

template <MatcherOperand Negated>
NotMatcher<std::remove_cvref_t<Negated>> operator!(Negated&& negated) {
  return {std::forward<Negated>(negated)};
}

}  // namespace qor::harness::matching

// What a test writes. QOR_CHK_THAT opens this namespace, so that inside a check these names, and
// the operators that compose any matcher, need no qualification; elsewhere,
// `using namespace qor::match;` does the same.
namespace qor::match {

template <harness::matching::Text T>
harness::matching::TextMatcher Equals(const T& text) {
  return {harness::matching::TextTest::Equals, harness::matching::textCopy(text)};
}

template <harness::matching::Text T>
harness::matching::TextMatcher StartsWith(const T& prefix) {
  return {harness::matching::TextTest::StartsWith, harness::matching::textCopy(prefix)};
}

template <harness::matching::Text T>
harness::matching::TextMatcher EndsWith(const T& suffix) {
  return {harness::matching::TextTest::EndsWith, harness::matching::textCopy(suffix)};
}

// The whole text matches the ECMAScript regular expression `pattern`.
template <harness::matching::Text T>
harness::matching::RegexMatcher Matches(const T& pattern) {
  return harness::matching::RegexMatcher(harness::matching::textCopy(pattern));
}

// On a text, a substring (or a character); on a range, an element equal to the value, or one
// that fits the matcher.
template <class Needle>
auto Contains(Needle&& needle) {
  using Given = std::remove_cvref_t<Needle>;
  if constexpr (harness::matching::Text<Given>) {
    return harness::matching::ContainsMatcher<std::string>{harness::matching::textCopy(needle)};
  } else {
    return harness::matching::ContainsMatcher<std::decay_t<Needle>>{std::forward<Needle>(needle)};
  }
}

template <class Target, class Margin>
harness::matching::WithinAbsMatcher<Target, Margin> WithinAbs(Target target, Margin margin) {
  static_assert(std::is_arithmetic_v<Target> && std::is_arithmetic_v<Margin>,
                "WithinAbs(target, margin) takes numbers");
  return {target, margin};
}

template <class Target, class Fraction>
harness::matching::WithinRelMatcher<Target, Fraction> WithinRel(Target target, Fraction fraction) {
  static_assert(std::is_arithmetic_v<Target> && std::is_arithmetic_v<Fraction>,
                "WithinRel(target, fraction) takes numbers");
  return {target, fraction};
}

template <class Target>
harness::matching::WithinUlpsMatcher<Target> WithinUlps(Target target, std::uint64_t ulps) {
  static_assert(std::is_floating_point_v<Target>,
                "WithinUlps(target, n) takes a float or a double");
  return {target, ulps};
}

// The size is a number, or fits a matcher.
template <class Expected>
harness::matching::SizeIsMatcher<std::decay_t<Expected>> SizeIs(Expected&& expected) {
  static_assert(
      std::is_integral_v<std::decay_t<Expected>> || harness::Matcher<std::decay_t<Expected>>,
      "SizeIs takes a number or a matcher");
  return {std::forward<Expected>(expected)};
}

inline harness::matching::IsEmptyMatcher IsEmpty() { return {}; }

// Each item is a value the element equals, or a matcher it fits.
template <class... Items>
harness::matching::ElementsAreMatcher<std::decay_t<Items>...> ElementsAre(Items&&... items) {
  return {std::tuple<std::decay_t<Items>...>(std::forward<Items>(items)...)};
}

template <class... Items>
harness::matching::UnorderedElementsAreMatcher<std::decay_t<Items>...> UnorderedElementsAre(
    Items&&... items) {
  return {std::tuple<std::decay_t<Items>...>(std::forward<Items>(items)...)};
}

// Every element equals the value, or fits the matcher; an empty range holds.
template <class Expected>
harness::matching::EachMatcher<std::decay_t<Expected>> Each(Expected&& expected) {
  return {std::forward<Expected>(expected)};
}

// The callable, called with the value, says whether it matches; `description` says what it wants
// ("is even").
template <class Callable>
harness::matching::PredicateMatcher<std::decay_t<Callable>> Predicate(
    Callable&& predicate, std::string_view description) {
  return {std::forward<Callable>(predicate), std::string(description)};
}

using harness::matching::operator&&;
using harness::matching::operator||;
using harness::matching::operator!;

}  // namespace qor::match

#include "qor/runtime/detail/system_macros_pop.hpp"
