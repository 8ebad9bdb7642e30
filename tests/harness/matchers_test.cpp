// The matchers of qor::match, each on values that it matches and values that it does not, with
// the descriptions that a failure shows; the pairing behind UnorderedElementsAre on matrices where
// a greedy or a backtracking pairing goes wrong; and QOR_CHK_THAT and QOR_CHK_FALSE inside real
// tests: their exact failure lines, their QOR_REQUIRE_ forms, and values evaluated once.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "qor/harness/matchers.hpp"
#include "qor/harness/unittest.hpp"
#include "qor/runtime/exceptions.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::testing_support::checkMessage;
using qor::harness::testing_support::HarnessFixture;

// A matcher of one's own: nothing of qor in it but the two members.
namespace own {
// Negative numbers work as well: -3 % 2 is -1, not 0, so -3 is odd. The description is a verb
// phrase without a subject, since the range matchers and compositions put it after their own
// words, as in "each element is even".
struct IsEven {
  bool match(const int& value) const { return value % 2 == 0; }
  std::string describe() const { return "is even"; }
};
}  // namespace own

// One matcher on one value: whether it matched, and what it says it wants.
struct MatcherCase {
  // on() fills these by position, so their order must stay: two flags or two texts swapped would
  // still compile.
  bool matched;
  bool expected;
  std::string described;
  std::string expectedDescription;
  int line;
};

// Runs the matcher at once and keeps just the results, so the temporaries of a table row need not
// outlive it. The value comes by reference with its type deduced, so a char array reaches match as
// an array, not as a pointer. The description is taken whether or not the value matched.
template <class M, class V>
MatcherCase on(int line, const M& matcher, const V& value, bool expected,
               std::string expectedDescription) {
  return {static_cast<bool>(matcher.match(value)), expected, std::string(matcher.describe()),
          std::move(expectedDescription), line};
}

void expectCases(const std::vector<MatcherCase>& cases) {
  for (const MatcherCase& c : cases) {
    EXPECT_EQ(c.matched, c.expected) << "the case on line " << c.line;
    EXPECT_EQ(c.described, c.expectedDescription) << "the case on line " << c.line;
  }
}

TEST(MatcherTest, TextMatchersTakeEveryKindOfStringByteByByte) {
  using namespace qor::match;
  const std::string help = "Usage: radar [FILTER]\n";
  const char* const noText = nullptr;
  // Eight bytes for a text of three: the matchers stop at the first null, so SizeIs(3) holds and
  // the five zero bytes behind are not part of the text.
  const char buffer[8] = "abc";
  // The length given to std::string keeps the byte after the embedded null; without it "a\0b"
  // would be cut to "a". Descriptions escape such bytes, which is why the expected texts carry
  // doubled backslashes.
  expectCases({
      on(__LINE__, Equals("abc"), std::string("abc"), true, "equals \"abc\""),
      on(__LINE__, Equals("abc"), "abcd", false, "equals \"abc\""),
      on(__LINE__, Equals(""), std::string_view(), true, "equals \"\""),
      on(__LINE__, Equals(std::string("a\0b", 3)), std::string("a\0b", 3), true,
         "equals \"a\\x00b\""),
      on(__LINE__, Equals(std::string("a\0b", 3)), "a", false, "equals \"a\\x00b\""),
      on(__LINE__, Equals("abc"), buffer, true, "equals \"abc\""),
      on(__LINE__, StartsWith("Usage"), help, true, "starts with \"Usage\""),
      on(__LINE__, StartsWith("usage"), help, false, "starts with \"usage\""),
      on(__LINE__, StartsWith(std::string_view("Usage: radar [FILTER]\n!")), help, false,
         "starts with \"Usage: radar [FILTER]\\n!\""),
      on(__LINE__, EndsWith("\n"), help, true, "ends with \"\\n\""),
      on(__LINE__, EndsWith("]"), help, false, "ends with \"]\""),
      on(__LINE__, EndsWith(""), "", true, "ends with \"\""),
      on(__LINE__, Contains("radar"), help, true, "contains \"radar\""),
      on(__LINE__, Contains("Radar"), help, false, "contains \"Radar\""),
      on(__LINE__, Contains('['), help.c_str(), true, "contains '['"),
      on(__LINE__, Contains('{'), help, false, "contains '{'"),
      on(__LINE__, Contains(u8"\u00e9t\u00e9"), std::u8string(u8"l'\u00e9t\u00e9"), true,
         "contains \"\xc3\xa9t\xc3\xa9\""),
      on(__LINE__, Equals("caf\xc3\xa9"), u8"caf\u00e9", true, "equals \"caf\xc3\xa9\""),
      // A null C string holds no text: not even the empty one.
      on(__LINE__, Equals(""), noText, false, "equals \"\""),
      on(__LINE__, StartsWith(""), noText, false, "starts with \"\""),
      on(__LINE__, Contains(""), noText, false, "contains \"\""),
      on(__LINE__, IsEmpty(), noText, false, "is empty"),
      on(__LINE__, SizeIs(0), noText, false, "has size 0"),
      on(__LINE__, IsEmpty(), "", true, "is empty"),
      on(__LINE__, SizeIs(3), buffer, true, "has size 3"),
  });
}

// The expression must cover the text from end to end: "ran 14 tests" and "14 tests." contain a
// match but are refused. A null pointer holds no text, so even ".*" does not fit it. The
// description escapes the expression's backslashes: one in the expression is two in the
// description and four in the literal here.
TEST(MatcherTest, MatchesTakesTheWholeTextAsAnEcmaScriptExpression) {
  using namespace qor::match;
  expectCases({
      on(__LINE__, Matches("[0-9]+ tests?"), "14 tests", true, "matches \"[0-9]+ tests?\""),
      on(__LINE__, Matches("[0-9]+ tests?"), "ran 14 tests", false, "matches \"[0-9]+ tests?\""),
      on(__LINE__, Matches("[0-9]+ tests?"), "14 tests.", false, "matches \"[0-9]+ tests?\""),
      on(__LINE__, Matches("\\d+(?=s)s|none"), std::string("none"), true,
         "matches \"\\\\d+(?=s)s|none\""),
      on(__LINE__, Matches("(a)\\1"), std::string_view("aa"), true, "matches \"(a)\\\\1\""),
      on(__LINE__, Matches(""), "", true, "matches \"\""),
      on(__LINE__, Matches(".*"), static_cast<const char*>(nullptr), false, "matches \".*\""),
  });
}

TEST(MatcherTest, MatchesKeepsToTheStackAndToLinearTimeOnLongTexts) {
  using namespace qor::match;
  // A backtracking matcher recurses once per byte here, past any stack.
  const std::string longText(200000, 'a');
  EXPECT_TRUE(Matches("[a-z]*").match(longText));
  EXPECT_TRUE(Matches("(a|b)*").match(longText));
  EXPECT_FALSE(Matches("a*b").match(longText));
  // And tries 2^40 ways to split the text before it gives up.
  EXPECT_FALSE(Matches("(a*)*b").match(std::string(40, 'a')));
  // Back-references need backtracking: short texts still have them.
  EXPECT_TRUE(Matches("(ab)\\1+").match("ababab"));
}

TEST(MatcherTest, AMatchesMatcherCopiesAndMovesWithItsExpression) {
  // The original is checked along with its copies, since copying must leave it working. assigned
  // starts with another expression, "x", and must give that up for "b+".
  const auto original = qor::match::Matches("b+");
  auto copy = original;
  auto moved = std::move(copy);
  auto assigned = qor::match::Matches("x");
  assigned = moved;
  const qor::harness::matching::RegexMatcher* const matchers[] = {&original, &moved, &assigned};
  for (const auto* matcher : matchers) {
    EXPECT_TRUE(matcher->match("bbb"));
    EXPECT_FALSE(matcher->match("ab"));
    EXPECT_EQ(matcher->describe(), "matches \"b+\"");
  }
}

TEST(MatcherTest, AnExpressionThatDoesNotCompileRaisesValueError) {
  try {
    // The expression is compiled when the matcher is made, so the error comes here, before there
    // is a value to match.
    static_cast<void>(qor::match::Matches("(unclosed"));
    ADD_FAILURE() << "nothing was raised";
  } catch (const qor::runtime::ValueError& error) {
    EXPECT_TRUE(
        std::string_view(error.what())
            .starts_with("Matches: \"(unclosed\" is not an ECMAScript regular expression: "))
        << error.what();
  }
}

TEST(MatcherTest, OneMatchesMatcherServesManyThreadsAtOnce) {
  // One const matcher is used by four threads without a lock, so match must not change state that
  // the calls share.
  const auto digits = qor::match::Matches("[0-9]{3}-[0-9]{4}");
  std::array<int, 4> matched{};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < matched.size(); ++t) {
    // t is captured by value, as the loop changes it while the threads run. Each thread writes its
    // own slot of matched, so the counts do not race.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The texts run from 555-1000 to 555-1199, all of the wanted form, so each thread must
        // count 200.
        matched[t] += digits.match("555-" + std::to_string(1000 + i)) ? 1 : 0;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(matched, (std::array<int, 4>{200, 200, 200, 200}));
}

TEST(MatcherTest, NumberMatchersMeasureByMarginFractionAndSteps) {
  using namespace qor::match;
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  constexpr double Largest = std::numeric_limits<double>::max();
  constexpr double Smallest = std::numeric_limits<double>::denorm_min();
  // The first integer whose successor a double cannot hold: 2^53 + 1 would round back to 2^53, and
  // a margin of 0 would then match.
  constexpr std::int64_t TwoTo53 = std::int64_t{1} << 53;
  // Top and Top - 1000 both round to 2^64 as doubles, so they would match with margin 0 unless the
  // integers are compared exactly. Converted to unsigned, -1 would equal Top too.
  constexpr std::uint64_t Top = std::numeric_limits<std::uint64_t>::max();
  // Equal values match whatever the margin: inf is within 0 of inf, though inf - inf is nan, and
  // 1.0 is within a fraction -1.0 of 1.0. NaN is near nothing, not even itself. For a fraction,
  // 98.9 is 1.1 from 100, more than 0.01 * 100. The rows with 1e-18L need a long double finer than
  // double. Above 1.0F one step is 2^-23, about 1.19e-7, so adding 1.2e-7F moves one step and
  // 2.4e-7F two.
  expectCases({
      on(__LINE__, WithinAbs(25.0, 0.5), 25.5, true, "is within 0.5 of 25.0"),
      on(__LINE__, WithinAbs(25.0, 0.5), 25.500000000000004, false, "is within 0.5 of 25.0"),
      on(__LINE__, WithinAbs(25, 1), 24, true, "is within 1 of 25"),
      on(__LINE__, WithinAbs(0.0, 1.0), NaN, false, "is within 1.0 of 0.0"),
      on(__LINE__, WithinAbs(NaN, Infinity), NaN, false, "is within inf of nan"),
      on(__LINE__, WithinAbs(Infinity, 0.0), Infinity, true, "is within 0.0 of inf"),
      on(__LINE__, WithinAbs(Largest, 1e300), Infinity, false,
         "is within 1e+300 of 1.7976931348623157e+308"),
      on(__LINE__, WithinAbs(0.1F, 0.0F), 0.1F, true, "is within 0.0 of 0.1"),
      // Integers exactly, floats in the widest operand type: none is rounded to a double.
      on(__LINE__, WithinAbs(TwoTo53, 0), TwoTo53 + 1, false, "is within 0 of 9007199254740992"),
      on(__LINE__, WithinAbs(TwoTo53, 1), TwoTo53 + 1, true, "is within 1 of 9007199254740992"),
      on(__LINE__, WithinAbs(Top - 1000, 0), Top, false, "is within 0 of 18446744073709550615"),
      on(__LINE__, WithinAbs(Top - 1000, 1000), Top, true,
         "is within 1000 of 18446744073709550615"),
      on(__LINE__, WithinAbs(std::int64_t{-1}, 0), Top, false, "is within 0 of -1"),
      on(__LINE__, WithinAbs(1.0L, 0.0L), 1.0L + 1e-18L, false, "is within 0.0 of 1.0"),
      on(__LINE__, WithinAbs(1.0, 0.0), 1.0L + 1e-18L, false, "is within 0.0 of 1.0"),
      on(__LINE__, WithinAbs(1.0L, 1e-17L), 1.0L + 1e-18L, true, "is within 1e-17 of 1.0"),
      on(__LINE__, WithinAbs(TwoTo53, 0.5), static_cast<double>(TwoTo53) + 2.0, false,
         "is within 0.5 of 9007199254740992"),
      on(__LINE__, WithinRel(TwoTo53, 0.0), TwoTo53 + 1, false,
         "is within a fraction 0.0 of 9007199254740992"),
      on(__LINE__, WithinRel(Top - 1000, 1e-19), Top, false,
         "is within a fraction 1e-19 of 18446744073709550615"),
      on(__LINE__, WithinRel(Top - 1000, 1e-16), Top, true,
         "is within a fraction 1e-16 of 18446744073709550615"),
      on(__LINE__, WithinRel(1.0L, 1e-19L), 1.0L + 1e-18L, false,
         "is within a fraction 1e-19 of 1.0"),
      on(__LINE__, WithinRel(1.0L, 1e-17L), 1.0L + 1e-18L, true,
         "is within a fraction 1e-17 of 1.0"),
      on(__LINE__, WithinRel(1.0, -1.0), 1.0, true, "is within a fraction -1.0 of 1.0"),
      on(__LINE__, WithinRel(2, -1.0), 1, false, "is within a fraction -1.0 of 2"),
      on(__LINE__, WithinRel(100.0, 0.01), 101.0, true, "is within a fraction 0.01 of 100.0"),
      on(__LINE__, WithinRel(100.0, 0.01), 98.9, false, "is within a fraction 0.01 of 100.0"),
      // The fraction is of the larger magnitude: 99 is near 100 by 1%, and 100 near 99.
      on(__LINE__, WithinRel(99.0, 0.01), 100.0, true, "is within a fraction 0.01 of 99.0"),
      on(__LINE__, WithinRel(0.0, 0.5), 1e-300, false, "is within a fraction 0.5 of 0.0"),
      on(__LINE__, WithinRel(Infinity, 0.5), Largest, false, "is within a fraction 0.5 of inf"),
      on(__LINE__, WithinRel(-Infinity, 0.0), -Infinity, true, "is within a fraction 0.0 of -inf"),
      on(__LINE__, WithinRel(1.0, 0.5), NaN, false, "is within a fraction 0.5 of 1.0"),
      on(__LINE__, WithinUlps(0.3, 1), 0.1 + 0.2, true, "is within 1 ULP of 0.3"),
      on(__LINE__, WithinUlps(0.3, 0), 0.1 + 0.2, false, "is within 0 ULPs of 0.3"),
      on(__LINE__, WithinUlps(-0.0, 0), 0.0, true, "is within 0 ULPs of -0.0"),
      on(__LINE__, WithinUlps(-Smallest, 2), Smallest, true, "is within 2 ULPs of -5e-324"),
      on(__LINE__, WithinUlps(-Smallest, 1), Smallest, false, "is within 1 ULP of -5e-324"),
      on(__LINE__, WithinUlps(Largest, 1), Infinity, true,
         "is within 1 ULP of 1.7976931348623157e+308"),
      on(__LINE__, WithinUlps(NaN, std::numeric_limits<std::uint64_t>::max()), NaN, false,
         "is within 18446744073709551615 ULPs of nan"),
      // Steps of the value's own type: 0.1 is 0.1F in float.
      on(__LINE__, WithinUlps(0.1, 0), 0.1F, true, "is within 0 ULPs of 0.1"),
      on(__LINE__, WithinUlps(1.0F, 1), 1.0F + 1.2e-7F, true, "is within 1 ULP of 1.0"),
      on(__LINE__, WithinUlps(1.0F, 1), 1.0F + 2.4e-7F, false, "is within 1 ULP of 1.0"),
  });
}

TEST(MatcherTest, UlpDistanceCountsTheValuesBetween) {
  using qor::harness::matching::ulpDistance;
  // One step from zero on either side. Both zeros count as the same value, so from -Smallest to
  // Smallest it is 2 steps, not 3.
  constexpr double Smallest = std::numeric_limits<double>::denorm_min();
  // From 1.0F to 2.0F there are 2^23 steps, 0x800000, one for each value of the fraction bits.
  // From -1.0F to 1.0F it is twice the bit pattern 0x3F800000, and between the infinities twice
  // 0x7FF0000000000000. NaN gives the largest 64-bit number, which is also a limit that WithinUlps
  // accepts; that matcher refuses NaN even then, so a distance within the limit is not enough.
  const struct {
    std::uint64_t distance;
    std::uint64_t expected;
  } rows[] = {
      {ulpDistance(1.0, 1.0), 0},
      {ulpDistance(0.0, -0.0), 0},
      {ulpDistance(Smallest, -Smallest), 2},
      {ulpDistance(1.0, 1.0000000000000002), 1},
      {ulpDistance(1.0000000000000002, 1.0), 1},
      {ulpDistance(-std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity()),
       0xFFE0000000000000U},
      {ulpDistance(1.0F, 2.0F), 0x800000U},
      {ulpDistance(-1.0F, 1.0F), 0x7F000000U},
      {ulpDistance(std::numeric_limits<float>::quiet_NaN(), 0.0F),
       std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.distance, row.expected);
  }
}

TEST(MatcherTest, RangeMatchersTakeValuesAndMatchersAsItems) {
  using namespace qor::match;
  const std::vector<unsigned> numbers{1, 2, 3};
  const std::list<std::string> names{"ada", "bo"};
  const std::map<std::string, int> ages{{"ada", 36}};
  const int array[3] = {4, 2, 6};
  const auto above1 = Predicate([](auto x) { return x > 1; }, "is above 1");
  // In a range of strings Contains means a whole element: "b" is not in {"ada", "bo"} though "bo"
  // holds it. ElementsAre needs equal lengths, so a right beginning is not enough.
  // UnorderedElementsAre uses each item once: against {1, 2, 2} the second 1 of (1, 1, 2) finds no
  // partner, though the lengths agree. Each holds for an empty range, which has nothing to refuse.
  expectCases({
      on(__LINE__, Contains(2), numbers, true, "contains 2"),
      on(__LINE__, Contains(-1), numbers, false, "contains -1"),
      on(__LINE__, Contains("bo"), names, true, "contains \"bo\""),
      on(__LINE__, Contains("b"), names, false, "contains \"b\""),
      on(__LINE__, Contains(std::pair<const std::string, int>("ada", 36)), ages, true,
         "contains (\"ada\", 36)"),
      on(__LINE__, Contains(own::IsEven{}), array, true, "contains an element that is even"),
      on(__LINE__, Contains(own::IsEven{}), std::vector<int>{1, 3}, false,
         "contains an element that is even"),
      on(__LINE__, SizeIs(3), numbers, true, "has size 3"),
      on(__LINE__, SizeIs(2U), numbers, false, "has size 2"),
      on(__LINE__, SizeIs(WithinAbs(1, 1)), names, true, "has a size that is within 1 of 1"),
      on(__LINE__, SizeIs(1), ages, true, "has size 1"),
      on(__LINE__, IsEmpty(), std::vector<int>{}, true, "is empty"),
      on(__LINE__, IsEmpty(), names, false, "is empty"),
      on(__LINE__, ElementsAre(1, 2, 3), numbers, true, "has elements {1, 2, 3}"),
      on(__LINE__, ElementsAre(1, 3, 2), numbers, false, "has elements {1, 3, 2}"),
      on(__LINE__, ElementsAre(1, 2), numbers, false, "has elements {1, 2}"),
      on(__LINE__, ElementsAre(1, 2, 3, 4), numbers, false, "has elements {1, 2, 3, 4}"),
      on(__LINE__, ElementsAre(), std::vector<int>{}, true, "has elements {}"),
      on(__LINE__, ElementsAre("ada", StartsWith("b")), names, true,
         "has elements {\"ada\", starts with \"b\"}"),
      on(__LINE__, ElementsAre(4, above1, 6), array, true, "has elements {4, is above 1, 6}"),
      on(__LINE__, UnorderedElementsAre(3, 1, 2), numbers, true,
         "has elements {3, 1, 2} in any order"),
      on(__LINE__, UnorderedElementsAre(3, 1), numbers, false, "has elements {3, 1} in any order"),
      on(__LINE__, UnorderedElementsAre(3, 1, 2, 2), numbers, false,
         "has elements {3, 1, 2, 2} in any order"),
      on(__LINE__, UnorderedElementsAre(1, 1, 2), std::vector<int>{1, 2, 2}, false,
         "has elements {1, 1, 2} in any order"),
      // A greedy pairing gives 2 to "is above 1" and leaves 3 without an item.
      on(__LINE__, UnorderedElementsAre(above1, 2, 1), numbers, true,
         "has elements {is above 1, 2, 1} in any order"),
      on(__LINE__, UnorderedElementsAre("bo", "ada"), names, true,
         "has elements {\"bo\", \"ada\"} in any order"),
      on(__LINE__, UnorderedElementsAre(), std::set<int>{}, true, "has elements {} in any order"),
      on(__LINE__, Each(own::IsEven{}), array, true, "each element is even"),
      on(__LINE__, Each(own::IsEven{}), std::vector<int>{2, 3}, false, "each element is even"),
      on(__LINE__, Each(7), std::vector<int>{}, true, "each element equals 7"),
      on(__LINE__, Each(SizeIs(2) || SizeIs(3)), names, true,
         "each element has size 2 or has size 3"),
  });
}

TEST(MatcherTest, TextsInRangesCompareByTheirBytes) {
  using namespace qor::match;
  // Two copies of one text at two addresses: as pointers they differ.
  const char first[] = "radar";
  const char second[] = "radar";
  const std::vector<const char*> texts{first};
  // The cast turns the array into a pointer, which makes it the same type as the elements;
  // comparing addresses would then give false.
  EXPECT_TRUE(Contains(static_cast<const char*>(second)).match(texts));
  EXPECT_TRUE(ElementsAre(static_cast<const char*>(second)).match(texts));
  EXPECT_FALSE(ElementsAre(static_cast<const char*>(nullptr)).match(texts));
  EXPECT_TRUE(ElementsAre(static_cast<const char*>(nullptr))
                  .match(std::vector<const char*>{static_cast<const char*>(nullptr)}));
}

// Whether every element pairs with an item, on a matrix written one row of '0' and '1' a line.
bool pairsAll(const std::vector<std::string>& rows) {
  // The matrix laid out row by row: with n columns, the entry for element i and item j is at i * n
  // + j. The entries are the bytes 1 and 0, since the characters '1' and '0' are both nonzero.
  std::string fits;
  for (const std::string& row : rows) {
    for (const char c : row) {
      fits.push_back(c == '1' ? '\1' : '\0');
    }
  }
  // One number gives both sides, so the matrix must be square, with as many items as elements.
  return qor::harness::matching::pairsEveryElement(fits, rows.size());
}

TEST(UnorderedPairingTest, FindsAPairingWhereOneExists) {
  // Two rows of "10" want the same single item, so there is no pairing. For "110", "011", "100"
  // the elements end with items 1, 2 and 0. In the 4 by 4 matrix the last three elements can take
  // just items 0, 1 and 2, which leaves item 3 to the first.
  const struct {
    std::vector<std::string> rows;
    bool expected;
  } rows[] = {
      {{}, true},
      {{"1"}, true},
      {{"0"}, false},
      {{"11", "10"}, true},
      {{"11", "11"}, true},
      {{"10", "10"}, false},
      // The first element takes item 0 first; the third can only have item 0, and the pairing
      // must move twice along a path to give it.
      {{"110", "011", "100"}, true},
      {{"111", "100", "100"}, false},
      {{"0111", "1000", "0100", "0010"}, true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(pairsAll(row.rows), row.expected) << ::testing::PrintToString(row.rows);
  }
}

TEST(UnorderedPairingTest, TakesPolynomialTimeWhereBacktrackingTakesFactorial) {
  // 300 elements that each fit the first 299 items and no element for the last: trying the
  // assignments one by one would take 299! steps before it gave up.
  constexpr std::size_t Count = 300;
  // The last column is 0 in every row, so 300 elements compete for 299 items.
  std::vector<std::string> rows(Count, std::string(Count - 1, '1') + "0");
  EXPECT_FALSE(pairsAll(rows));
  // And with the last item fit by the last element only, a pairing.
  rows.back().back() = '1';
  EXPECT_TRUE(pairsAll(rows));
}

TEST(MatcherTest, CompositionsReadAsTheyWereBuilt) {
  using namespace qor::match;
  const std::string help = "Usage: radar\n";
  // An "and" inside an "or", or the other way round, is put in parentheses, even where precedence
  // would not need them; a chain of one kind is not. Negation puts parentheses around a
  // composition but not around a single matcher, so two negations read "not not is empty". A
  // matcher of one's own takes the operators too, alone after ! or beside one of qor's.
  expectCases({
      on(__LINE__, Contains("Usage") && !EndsWith("\n"), help, false,
         "contains \"Usage\" and not ends with \"\\n\""),
      on(__LINE__, Contains("Usage") && EndsWith("\n"), help, true,
         "contains \"Usage\" and ends with \"\\n\""),
      on(__LINE__, StartsWith("x") || Contains("radar"), help, true,
         "starts with \"x\" or contains \"radar\""),
      on(__LINE__, StartsWith("x") || Contains("z") || IsEmpty(), help, false,
         "starts with \"x\" or contains \"z\" or is empty"),
      on(__LINE__, (StartsWith("x") || Contains("radar")) && EndsWith("\n"), help, true,
         "(starts with \"x\" or contains \"radar\") and ends with \"\\n\""),
      on(__LINE__, StartsWith("x") || (Contains("radar") && EndsWith("\n")), help, true,
         "starts with \"x\" or (contains \"radar\" and ends with \"\\n\")"),
      on(__LINE__, !(StartsWith("U") && EndsWith("\n")), help, false,
         "not (starts with \"U\" and ends with \"\\n\")"),
      on(__LINE__, !!IsEmpty(), help, false, "not not is empty"),
      on(__LINE__, own::IsEven{} && WithinAbs(4, 1), 4, true, "is even and is within 1 of 4"),
      on(__LINE__, !own::IsEven{} || Predicate([](int x) { return x > 9; }, "is above 9"), 4, false,
         "not is even or is above 9"),
      on(__LINE__, Predicate([](const std::string& s) { return s.size() > 3; }, "is long"), help,
         true, "is long"),
  });
}

TEST(MatcherTest, CompositionsStopAtTheFirstPartThatDecides) {
  using namespace qor::match;
  int asked = 0;
  const auto counted = Predicate(
      [&asked](int) {
        ++asked;
        return true;
      },
      "is counted");
  // 4 is even, so !IsEven settles the "and" and, in the next line, IsEven settles the "or";
  // neither has to ask counted.
  EXPECT_FALSE((!own::IsEven{} && counted).match(4));
  EXPECT_TRUE((own::IsEven{} || counted).match(4));
  EXPECT_EQ(asked, 0);
  // The counter does work: here the left part leaves the answer open, and counted is asked once.
  EXPECT_TRUE((own::IsEven{} && counted).match(4));
  EXPECT_EQ(asked, 1);
}

class CheckThatTest : public HarnessFixture {
 protected:
  // The override replaces the base's SetUp, so the base must be called by name, and before the
  // recorder is added. The tests read the recorder's failures beside the lines that failureLinesOf
  // returns.
  void SetUp() override {
    HarnessFixture::SetUp();
    addRecorder();
  }
  // The place and expression that open a failure line; the callers append the operands and what
  // was wanted. __FILE__ is this file, so it fits checks written here and not in a header.
  static std::string at(int line, int column, const std::string& expression) {
    return checkMessage(__FILE__, line, column, expression);
  }
};

TEST_F(CheckThatTest, AFailureShowsTheValueAndWhatTheMatcherWanted) {
  const std::string help = "Usage: radar [FILTER]\n";
  const std::vector<int> numbers{1, 2};
  int line = 0;
  const auto failures = failureLinesOf([&] {
    // Must stand right above the first check: the expected lines are counted from it, up to line +
    // 4, so a line put in between or among the checks shifts them.
    line = __LINE__ + 1;
    QOR_CHK_THAT(help, Contains("Usage") && !EndsWith("\n"));
    QOR_CHK_THAT(help, StartsWith("Usage") && EndsWith("\n"));
    QOR_CHK_THAT(numbers, ElementsAre(1, 2) && !Contains(3));
    QOR_CHK_THAT(numbers, UnorderedElementsAre(2, own::IsEven{}));
    // As doubles, 0.1 + 0.2 is about 5.6e-17 above 0.3, past the margin of 1e-17.
    QOR_CHK_THAT(0.1 + 0.2, qor::match::WithinAbs(0.3, 1e-17));
  });
  // The second and third checks pass and leave no line. Column 17, counted from 0, is where the
  // value starts: four spaces, the twelve characters of QOR_CHK_THAT and its parenthesis.
  EXPECT_EQ(failures,
            (std::vector<std::string>{
                at(line, 17, "help matches Contains(\"Usage\") && !EndsWith(\"\\n\")") +
                    " | help was \"Usage: radar [FILTER]\\n\"" +
                    " | wanted: contains \"Usage\" and not ends with \"\\n\"",
                at(line + 3, 17, "numbers matches UnorderedElementsAre(2, own::IsEven{})") +
                    " | numbers was {1, 2} | wanted: has elements {2, is even} in any order",
                at(line + 4, 17, "0.1 + 0.2 matches qor::match::WithinAbs(0.3, 1e-17)") +
                    " | 0.1 + 0.2 was 0.30000000000000004 | wanted: is within 1e-17 of 0.3"}));
  ASSERT_EQ(recorder->failures.size(), 3U);
  const qor::harness::CheckFailure& check = *recorder->failures[0].check;
  EXPECT_EQ(check.wanted, "contains \"Usage\" and not ends with \"\\n\"");
  // The value is the one operand; the matcher is told of in wanted instead.
  ASSERT_EQ(check.operands.size(), 1U);
  EXPECT_EQ(check.operands[0].text, "help");
  EXPECT_FALSE(check.fatal);
}

TEST_F(CheckThatTest, RequireThatEndsTheTestAfterItsReport) {
  // Set after the failing check, so it stays false if that check leaves the body. The passing one
  // before it must let the body run on, or line would stay 0.
  bool ranOn = false;
  int line = 0;
  const auto failures = failureLinesOf([&] {
    QOR_REQUIRE_THAT(std::string("ok"), Equals("ok"));
    line = __LINE__ + 1;
    QOR_REQUIRE_THAT(std::string("ok"), Equals("OK"));
    ranOn = true;
  });
  EXPECT_FALSE(ranOn);
  EXPECT_EQ(failures,
            std::vector<std::string>{at(line, 21, "std::string(\"ok\") matches Equals(\"OK\")") +
                                     " | std::string(\"ok\") was \"ok\" | wanted: equals \"OK\""});
  ASSERT_EQ(recorder->failures.size(), 1U);
  EXPECT_TRUE(recorder->failures[0].check->fatal);
}

TEST_F(CheckThatTest, TheValueAndTheMatcherAreEvaluatedOnce) {
  int values = 0;
  int matchers = 0;
  const auto failures = failureLinesOf([&] {
    // The parentheses keep the comma out of the macro's arguments: ++matchers counts the
    // evaluation and the matcher is what remains. values is 1 here, so the check fails, and 2 in
    // the next, which passes.
    QOR_CHK_THAT(++values, (++matchers, own::IsEven{}));
    QOR_CHK_THAT(++values, (++matchers, own::IsEven{}));
  });
  EXPECT_EQ(values, 2);
  EXPECT_EQ(matchers, 2);
  ASSERT_EQ(failures.size(), 1U);
  // The failure text shows 1, the value that was tested; evaluating the expression again for the
  // report would show a higher number.
  EXPECT_NE(failures[0].find(" | ++values was 1 | wanted: is even"), std::string::npos);
}

namespace ownNames {

// A name of one's own that the check's opening of qor::match must not hide.
int Contains(int x) { return x; }

TEST_F(CheckThatTest, TheMatchersNeedNoQualificationInsideTheCheck) {
  const auto failures = failureLinesOf([&] {
    // Contains(4) is the function above and gives 4, while WithinAbs and WithinRel are found in
    // qor::match without a prefix. 4 is even, not within 1 of 9, and equal to 4.0.
    QOR_CHK_THAT(Contains(4), own::IsEven{} && !WithinAbs(9, 1) && WithinRel(4.0, 0.0));
    // Here the matcher needs its prefix, because the plain name finds the function of this
    // namespace first.
    QOR_CHK_THAT(std::string("abc"), qor::match::Contains("b"));
  });
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

}  // namespace ownNames

class CheckFalseTest : public CheckThatTest {};

TEST_F(CheckFalseTest, AFailureReadsAsTheNegationWithTheOperandsInside) {
  const int a = 1;
  const int b = 1;
  const std::vector<int> empty;
  const int x = 2;
  const int y = 8;
  int line = 0;
  const auto failures = failureLinesOf([&] {
    // Line numbers count from here, comment lines included: the check without spaces is at line +
    // 5.
    line = __LINE__ + 1;
    QOR_CHK_FALSE(a == b);
    QOR_CHK_FALSE(empty.empty());
    QOR_CHK_FALSE(a < b);
    QOR_CHK_FALSE(a + 1 > b && empty.size() == 0U);
    // clang-format off
    QOR_CHK_FALSE(x<y>>1);
    // clang-format on
    QOR_CHK_FALSE(a == 2);
  });
  // A simple comparison such as a == b is reported at its operator, column 20 counted from 0; a
  // single value at its start, column 18. The && is not taken apart: the whole expression is one
  // value, true. In x<y>>1 the shift binds tighter, so the comparison is 2 < 4; the operands are
  // named by side and the column is the start. a < b and a == 2 are false, so they pass.
  EXPECT_EQ(failures,
            (std::vector<std::string>{
                at(line, 20, "!(a == b)") + " | a was 1 | b was 1",
                at(line + 1, 18, "!(empty.empty())") + " | empty.empty() was true",
                at(line + 3, 18, "!(a + 1 > b && empty.size() == 0U)") +
                    " | a + 1 > b && empty.size() == 0U was true",
                at(line + 5, 18, "!(x<y>>1)") + " | left operand was 2 | right operand was 4"}));
}

TEST_F(CheckFalseTest, RequireFalseEndsTheTestAfterItsReport) {
  bool ranOn = false;
  int line = 0;
  const auto failures = failureLinesOf([&] {
    QOR_REQUIRE_FALSE(1 + 1 == 3);
    line = __LINE__ + 1;
    QOR_REQUIRE_FALSE(1 + 1 == 2);
    ranOn = true;
  });
  EXPECT_FALSE(ranOn);
  // Column 28 is the ==, counted from 0. The right operand is the literal 2, whose value the text
  // already shows, so just 1 + 1 is reported.
  EXPECT_EQ(failures, std::vector<std::string>{at(line, 28, "!(1 + 1 == 2)") + " | 1 + 1 was 2"});
  ASSERT_EQ(recorder->failures.size(), 1U);
  EXPECT_TRUE(recorder->failures[0].check->fatal);
}

}  // namespace
