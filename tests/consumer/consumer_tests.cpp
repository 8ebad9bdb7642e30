// The consumer's test program: suites of its own under the qor harness, run by the main of
// qor::harness_main, and a number formatted by qor::text, so that every qor library is used.
// The suite named with "::" holds a test named with "*", characters that a filter reads as its
// own syntax: CTest runs that test by its exact selector, and fails if it selects nothing.
#include <compare>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "greeting.hpp"
#include "qor/harness/test.hpp"
#include "qor/text/formatfloat.hpp"

QOR_SUITE(greetings, "greetings") {}
QOR_TEST(greetings, "greeting has five letters") {
  const int length = greetingLength();
  QOR_CHK(length == 5);
}
QOR_TEST(greetings, "float text is shortest") { QOR_CHK(qor::text::toString(0.1) == "0.1"); }

QOR_SUITE(names, "consumer::names") {}
QOR_TEST(names, "a * is part of the name") { QOR_CHK(greeting() == "hello"); }

// Every form a user writes, so that the templates behind them compile clean under a strict
// user's warnings.
QOR_SUITE(forms, "forms") {}
QOR_TEST(forms, "checks on every kind of value") {
  const unsigned count = 3U;
  const long long big = -4LL;
  const float ratio = 0.5F;
  const std::vector<int> numbers{1, 2};
  QOR_CHK(count > 2);
  QOR_CHK(big < 0);
  QOR_CHK(ratio <= 0.5F);
  QOR_CHK(numbers.size() == 2U);
  QOR_CHK_NEAR(ratio, 0.5, 0.01);
  QOR_CHK_RAISES(throw 1, int);
  QOR_CHK_NO_RAISE(greeting());
  QOR_INFO("a context line");
  const int shown = 1;
  QOR_CAPTURE(shown);
  QOR_SECTION("one section") { QOR_REQUIRE(shown == 1); }
  const auto [input, output] = QOR_TABLE(std::pair{1, 2}, std::pair{2, 4});
  QOR_CHK(input * 2 == output);
}
QOR_TEST_TYPES(forms, "typed", T, int, double) { QOR_CHK(T{} == T{}); }

// Values of every kind the report can show, in checks that hold: each instantiates the text of
// its operands all the same.
namespace {
enum class Colour : unsigned char { Red, Blue };
struct Point {
  int x;
  int y;
};
}  // namespace

QOR_TEST(forms, "checks on more kinds of value") {
  const std::map<std::string, int> ages{{"ada", 36}};
  const std::optional<std::optional<int>> nested{std::optional<int>{}};
  const std::variant<std::monostate, int, std::string> held{std::string("x")};
  const std::unique_ptr<int> owned = std::make_unique<int>(4);
  const std::shared_ptr<const char> shared;
  const int numbers[3] = {1, 2, 3};
  const char letters[4] = {'a', 'b', 'c', 'd'};
  const auto pair = std::pair{1, std::string("one")};
  const auto tuple = std::tuple{'y', 0.5F, std::byte{0x1f}, L"wide", u8"utf8", Colour::Blue};
  int Point::*const member = &Point::y;
  QOR_CHK(ages.at("ada") == 36);
  QOR_CHK(ages == ages);
  QOR_CHK(nested != std::nullopt);
  QOR_CHK(held == held);
  QOR_CHK(owned != nullptr);
  QOR_CHK(shared == nullptr);
  QOR_CHK(numbers[2] == 3);
  QOR_CHK(std::string_view(letters, 4) == "abcd");
  QOR_CHK(pair == pair);
  QOR_CHK(tuple == tuple);
  QOR_CHK(member == &Point::y);
  QOR_CHK(std::u32string(U"\u20ac") == U"\u20ac");
  QOR_CHK(Colour::Red != Colour::Blue);
  QOR_CAPTURE(numbers);
  QOR_CAPTURE(letters);
  QOR_CAPTURE(member);
}

// Checks whose operands C++ would convert on the way: an int against a float, a long long against
// a double, an ordering against its named values, and a throw-expression in a raises-check.
QOR_TEST(forms, "checks that convert their operands") {
  const float f = 0.5F;
  const double d = 0.25;
  const long long big = 3LL;
  QOR_CHK(f < 1);
  QOR_CHK(d < 1LL);
  QOR_CHK(f != d);
  QOR_CHK(big > d);
  QOR_CHK((big <=> 4LL) == std::strong_ordering::less);
  QOR_CHK((d <=> 0.25) == 0);
  QOR_CHK_NEAR(f, 0.5, 0);
  QOR_CHK_NEAR(big, 3, 0.5F);
  QOR_CHK_RAISES(throw 1, int);
  QOR_CHK_RAISES_WITH(throw std::runtime_error("lost"), std::runtime_error, "lost");
  QOR_CHK_RAISES_ANY(throw 2);
  const int* none = nullptr;
  QOR_CHK(none == nullptr);
}

QOR_TEST(forms, "matchers and false") {
  const std::vector<unsigned> sizes{3U, 1U};
  const std::string text = greeting();
  QOR_CHK_FALSE(sizes.empty());
  QOR_REQUIRE_FALSE(sizes[0] == 2);
  QOR_CHK_THAT(text, StartsWith("he") && !Contains("x") && Matches("h.*o") && SizeIs(5));
  QOR_CHK_THAT(sizes, UnorderedElementsAre(1, 3) && Each(WithinAbs(2, 1)) && !IsEmpty());
  QOR_CHK_THAT(sizes, ElementsAre(3, 1) && Contains(1) && Contains(qor::match::WithinRel(3, 0.1)));
  QOR_REQUIRE_THAT(0.1F + 0.2F,
                   WithinUlps(0.3F, 1) || Predicate([](float x) { return x > 0; }, "is positive"));
}

// A body of a skip alone, which a strict user's Clang (-Wmissing-noreturn) must not ask to mark
// [[noreturn]]. Hidden, so that the report and the registered tests stay the passing ones.
QOR_TEST(forms, "skips and does nothing else", "[.]") { QOR_SKIP("kept for the warning"); }
