// The consumer's test program: suites of its own under the qor harness, run by the main of
// qor::harness_main, and a number formatted by qor::text, so that every qor library is used.
// The suite named with "::" holds a test named with "*", characters that a filter reads as its
// own syntax: CTest runs that test by its exact selector, and fails if it selects nothing.
#include <string>
#include <utility>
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
