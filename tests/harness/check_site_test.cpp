// The compile-time texts of a check: the failure message with the column of the comparison
// operator, the split into operand texts at the top-level operator, and which operands are
// number literals (they get no " was " line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qor/harness/check_site.hpp"

namespace {

using qor::harness::buildCheckSite;
using qor::harness::Comparison;
using qor::harness::findTopLevelComparison;
using qor::harness::isNumberLiteral;
using qor::harness::makeCheckSite;

// Capacity handed to buildCheckSite as its template argument. The rows below fit in it, while
// TextThatDoesNotFitGivesNoSite passes a 300-character path to exceed it.
constexpr std::size_t Room = 256;

// Built by the compiler, as every check's message is.
static_assert(makeCheckSite("t.cpp", 13, "rate == DefaultOvershootDeg").message() ==
              "t.cpp(13, 15): Check failed: rate == DefaultOvershootDeg");

TEST(CheckSiteTest, MessagesOfTheRadarLockChecks) {
  struct Row {
    int line;
    std::string expression;
    // The column counts from zero and points at the operator's first character. Two columns of
    // indent and the eight characters of "QOR_CHK(" put the expression at 10, so "rate ==", with
    // its operator at offset 5, gives 15, and "abs(rate - 35.0) <", at offset 17, gives 27.
    std::string position;
  };
  // Positions as the program prints them: the line, and the comparison operator's column for
  // a check written two columns in.
  const std::vector<Row> rows = {
      {13, "rate == DefaultOvershootDeg", "(13, 15)"},
      {18, "rate == DefaultOvershootDeg", "(18, 15)"},
      {22, "rate == DefaultOvershootDeg", "(22, 15)"},
      {26, "rate == DefaultOvershootDeg", "(26, 15)"},
      {30, "rate == DefaultOvershootDeg", "(30, 15)"},
      {35, "abs(rate - (20.0 + DefaultOvershootDeg)) < 1e-9", "(35, 51)"},
      {40, "abs(rate - (-20.0 - DefaultOvershootDeg)) < 1e-9", "(40, 52)"},
      {45, "rate == 45.0", "(45, 15)"},
      {49, "rate == -45.0", "(49, 15)"},
      {54, "abs(rate - 35.0) < 1e-9", "(54, 27)"},
      {59, "abs(rate - (-35.0)) < 1e-9", "(59, 30)"},
      {64, "rate <= 45.0", "(64, 15)"},
      {68, "rate >= -45.0", "(68, 15)"},
      {74, "overShootDeg == DefaultOvershootDeg", "(74, 23)"},
  };
  for (const Row& row : rows) {
    // Several rows share one expression, but each has its own line number, so the line tells which
    // row failed.
    SCOPED_TRACE(row.line);
    const auto site = buildCheckSite<Room>("/src/test_radar_lock.cpp", row.line, row.expression);
    EXPECT_EQ(site.message(),
              "/src/test_radar_lock.cpp" + row.position + ": Check failed: " + row.expression);
    EXPECT_EQ(site.expression(), row.expression);
  }
}

TEST(CheckSiteTest, SplitsAtTheTopLevelComparison) {
  struct Row {
    // Expected operand texts exclude the spaces around the operator: "rate == -45.0" gives "rate"
    // and "-45.0".
    std::string expression;
    Comparison comparison;
    std::string left;
    bool leftIsLiteral;
    std::string right;
    bool rightIsLiteral;
  };
  // Two-character operators must be taken whole: reading "rate <= 45.0" as Less would leave "=
  // 45.0" on the right. In "x + 1'000 < n" the digit separator must not open a character literal,
  // or the "<" after it would count as quoted text.
  const std::vector<Row> rows = {
      {"rate == DefaultOvershootDeg", Comparison::Equal, "rate", false, "DefaultOvershootDeg",
       false},
      {"abs(rate - (20.0 + DefaultOvershootDeg)) < 1e-9", Comparison::Less,
       "abs(rate - (20.0 + DefaultOvershootDeg))", false, "1e-9", true},
      {"abs(rate - (-35.0)) < 1e-9", Comparison::Less, "abs(rate - (-35.0))", false, "1e-9", true},
      {"rate == -45.0", Comparison::Equal, "rate", false, "-45.0", true},
      {"rate <= 45.0", Comparison::LessEqual, "rate", false, "45.0", true},
      {"rate >= -45.0", Comparison::GreaterEqual, "rate", false, "-45.0", true},
      {"45.0 == rate", Comparison::Equal, "45.0", true, "rate", false},
      {"count != 3", Comparison::NotEqual, "count", false, "3", true},
      {"x > y", Comparison::Greater, "x", false, "y", false},
      // Shifts, member access, quoted text and brackets hide what looks like a comparison.
      {"a << 2 == b", Comparison::Equal, "a << 2", false, "b", false},
      {"p->x > 1", Comparison::Greater, "p->x", false, "1", true},
      {"s.find(\"<\") == 0", Comparison::Equal, "s.find(\"<\")", false, "0", true},
      {"f('>') <= 1", Comparison::LessEqual, "f('>')", false, "1", true},
      {"v[i > 1] != w", Comparison::NotEqual, "v[i > 1]", false, "w", false},
      {"x + 1'000 < n", Comparison::Less, "x + 1'000", false, "n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expression);
    const auto site = buildCheckSite<Room>("f.cpp", 1, row.expression);
    // Without a split the operand texts below mean nothing, so a row that finds none ends the
    // test, and later rows are not tried.
    ASSERT_TRUE(site.split.found);
    EXPECT_EQ(site.split.comparison, row.comparison);
    EXPECT_EQ(site.leftText(), row.left);
    EXPECT_EQ(site.left.isNumberLiteral, row.leftIsLiteral);
    EXPECT_EQ(site.rightText(), row.right);
    EXPECT_EQ(site.right.isNumberLiteral, row.rightIsLiteral);
  }
}

TEST(CheckSiteTest, ExpressionsWithoutAComparisonAreRefused) {
  // "<=>" is refused whole, not read as "<=" followed by ">". In "f(a < b)" the comparison belongs
  // to the argument, so at the top level there is nothing to split.
  for (const char* expression : {"flag", "a <=> b", "f(a < b)", "x << 2", "p->q", "\"a<b\""}) {
    SCOPED_TRACE(expression);
    EXPECT_FALSE(findTopLevelComparison(expression).found);
  }
}

TEST(CheckSiteTest, TextThatDoesNotFitGivesNoSite) {
  const std::string longPath(300, 'p');
  // "a == b" would split on its own, so the missing split comes from the path's length alone. Text
  // over capacity is reported through split.found, not cut short.
  EXPECT_FALSE((buildCheckSite<Room>(longPath, 1, "a == b").split.found));
}

TEST(CheckSiteTest, NumberLiterals) {
  // One leading sign, a point with digits on just one side, a signed exponent and a type suffix
  // are each accepted.
  for (const char* text :
       {"45.0", "-45.0", "+1", "7", "1e-9", "1E+9", ".5", "5.", "45.0f", "10u", "2.5L", "0"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(isNumberLiteral(text));
  }
  // An exponent needs digits on both sides, so "e9" and "1e+" fail. A sign must touch its number,
  // and brackets make it an expression, so "(-35.0)" as an operand would get its " was " line.
  // Hexadecimal is not recognised either.
  for (const char* text : {"", "-", ".", "e9", "1e", "1e+", "DefaultOvershootDeg", "(-35.0)",
                           "0x10", "45.0.0", "- 45.0", "abs(1.0)", "rate"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(isNumberLiteral(text));
  }
}

}  // namespace
