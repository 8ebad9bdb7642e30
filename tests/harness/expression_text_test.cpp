// The text of a check's expression as a failure reads it: the column of the comparison operator
// in the failure line, the splitter's answer on a table of plain and tricky expressions, and
// which operands are literals (they get no " was " line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qor/harness/check/detail/expression_text.hpp"
#include "qor/harness/report/output_formatter.hpp"

namespace {

using qor::harness::Comparison;
using qor::harness::isNumberLiteral;
using qor::harness::isTextLiteral;
using qor::harness::operandText;
using qor::harness::splitComparison;

// The expression's first column for a check written two columns in: "  QOR_CHK(".
constexpr std::int64_t TwoColumnsIn = 10;

// An expression's split, with its operands' texts.
struct Split {
  qor::harness::ComparisonSplit split;
  std::string left;
  bool leftIsLiteral = false;
  std::string right;
  bool rightIsLiteral = false;
};

Split splitOf(std::string_view expression) {
  Split result;
  result.split = splitComparison(expression);
  if (result.split.isComparison) {
    const auto left = operandText(expression, 0, result.split.operatorOffset);
    const auto right = operandText(
        expression, result.split.operatorOffset + result.split.operatorLength, expression.size());
    result.left = expression.substr(left.offset, left.length);
    result.leftIsLiteral = left.isLiteral;
    result.right = expression.substr(right.offset, right.length);
    result.rightIsLiteral = right.isLiteral;
  }
  return result;
}

TEST(CheckSiteTest, MessagesOfTheRadarLockChecks) {
  struct Row {
    int line;
    std::string expression;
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
    SCOPED_TRACE(row.line);
    const std::string file = "/src/test_radar_lock.cpp";
    qor::harness::CheckFailure failure;
    failure.file = file;
    failure.line = row.line;
    failure.column =
        TwoColumnsIn + static_cast<std::int64_t>(splitComparison(row.expression).operatorOffset);
    failure.expression = row.expression;
    EXPECT_EQ(qor::harness::checkFailureLine(failure),
              file + row.position + ": Check failed: " + row.expression);
  }
}

TEST(CheckSiteTest, SplitsAtTheTopLevelComparison) {
  struct Row {
    std::string expression;
    Comparison comparison;
    std::string left;
    bool leftIsLiteral;
    std::string right;
    bool rightIsLiteral;
  };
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
      // true, false and nullptr are literals too; a name that starts like one is not.
      {"ready == true", Comparison::Equal, "ready", false, "true", true},
      {"false != done", Comparison::NotEqual, "false", true, "done", false},
      {"p == nullptr", Comparison::Equal, "p", false, "nullptr", true},
      {"trueCount == falsehoods", Comparison::Equal, "trueCount", false, "falsehoods", false},
      {"nullptr_value != q", Comparison::NotEqual, "nullptr_value", false, "q", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expression);
    const Split site = splitOf(row.expression);
    ASSERT_TRUE(site.split.isComparison);
    EXPECT_EQ(site.split.comparison, row.comparison);
    EXPECT_EQ(site.left, row.left);
    EXPECT_EQ(site.leftIsLiteral, row.leftIsLiteral);
    EXPECT_EQ(site.right, row.right);
    EXPECT_EQ(site.rightIsLiteral, row.rightIsLiteral);
  }
}

TEST(CheckSiteTest, ExpressionsWithoutAComparisonAreNotSplit) {
  for (const char* expression : {"flag", "a <=> b", "f(a < b)", "x << 2", "p->q", "\"a<b\""}) {
    SCOPED_TRACE(expression);
    EXPECT_FALSE(splitComparison(expression).isComparison);
  }
}

// The splitter against the operator the compiler takes as the top-level one. A row that splits
// names the operator and both operand texts; a row that does not is a unary check for the
// compiler too (its top level holds no comparison, or more than one loose operator), or an
// ambiguous text where the check falls back to naming no operand. The column is the operator's
// offset in the text.
struct SplitRow {
  std::string expression;
  bool splits;
  Comparison comparison = Comparison::Equal;
  std::size_t offset = 0;
  std::string left = {};
  std::string right = {};
};

void PrintTo(const SplitRow& row, std::ostream* os) { *os << row.expression; }

class SplitterTest : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitterTest, SplitsWhereTheCompilerDoes) {
  const SplitRow& row = GetParam();
  const Split site = splitOf(row.expression);
  ASSERT_EQ(site.split.isComparison, row.splits);
  if (!row.splits) {
    return;
  }
  EXPECT_EQ(site.split.comparison, row.comparison);
  EXPECT_EQ(site.split.operatorOffset, row.offset);
  EXPECT_EQ(site.left, row.left);
  EXPECT_EQ(site.right, row.right);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitterTest,
    ::testing::Values(
        // The shapes a new suite writes first.
        SplitRow{"v.size() == 4", true, Comparison::Equal, 9, "v.size()", "4"},
        SplitRow{"b == true", true, Comparison::Equal, 2, "b", "true"},
        SplitRow{"p == nullptr", true, Comparison::Equal, 2, "p", "nullptr"},
        SplitRow{"name == std::string(\"x\")", true, Comparison::Equal, 5, "name",
                 "std::string(\"x\")"},
        SplitRow{"kind == Kind::A", true, Comparison::Equal, 5, "kind", "Kind::A"},
        SplitRow{"c == 'x'", true, Comparison::Equal, 2, "c", "'x'"},
        // Templates and casts: a '<' right behind a name with its '>' is a bracket.
        SplitRow{"static_cast<int>(d) < 2", true, Comparison::Less, 20, "static_cast<int>(d)", "2"},
        SplitRow{"static_cast<int>(d) == 2", true, Comparison::Equal, 20, "static_cast<int>(d)",
                 "2"},
        SplitRow{"get<int>() == 4", true, Comparison::Equal, 11, "get<int>()", "4"},
        SplitRow{"std::numeric_limits<int>::max() == x", true, Comparison::Equal, 32,
                 "std::numeric_limits<int>::max()", "x"},
        SplitRow{"x == std::numeric_limits<int>::max()", true, Comparison::Equal, 2, "x",
                 "std::numeric_limits<int>::max()"},
        SplitRow{"std::vector<std::pair<int, int>>{} == v", true, Comparison::Equal, 35,
                 "std::vector<std::pair<int, int>>{}", "v"},
        SplitRow{"a < b", true, Comparison::Less, 2, "a", "b"},
        SplitRow{"a<b", true, Comparison::Less, 1, "a", "b"},
        SplitRow{"f(a<b, c>d) == 1", true, Comparison::Equal, 12, "f(a<b, c>d)", "1"},
        // Lambdas: their bodies and template heads are brackets.
        SplitRow{"[](int v) { return v < 3; }(x) == true", true, Comparison::Equal, 31,
                 "[](int v) { return v < 3; }(x)", "true"},
        SplitRow{"[]<class T>(T v) { return v; }(3) == 3", true, Comparison::Equal, 34,
                 "[]<class T>(T v) { return v; }(3)", "3"},
        SplitRow{"[&]() -> bool { return a > b; }() != false", true, Comparison::NotEqual, 34,
                 "[&]() -> bool { return a > b; }()", "false"},
        // Text in quotes, raw strings and digit separators.
        SplitRow{"s == \"a == b\"", true, Comparison::Equal, 2, "s", "\"a == b\""},
        SplitRow{"s != R\"(x \" < y)\"", true, Comparison::NotEqual, 2, "s", "R\"(x \" < y)\""},
        SplitRow{"c == '<'", true, Comparison::Equal, 2, "c", "'<'"},
        SplitRow{"n == 1'000'000", true, Comparison::Equal, 2, "n", "1'000'000"},
        SplitRow{"u8'a' == c", true, Comparison::Equal, 6, "u8'a'", "c"},
        // Operators that bind tighter than a comparison stay inside an operand.
        SplitRow{"a << 2 == b", true, Comparison::Equal, 7, "a << 2", "b"},
        SplitRow{"a >> 1 >= b", true, Comparison::GreaterEqual, 7, "a >> 1", "b"},
        SplitRow{"(a <=> b) == 0", true, Comparison::Equal, 10, "(a <=> b)", "0"},
        SplitRow{"-a + b * c <= d--", true, Comparison::LessEqual, 11, "-a + b * c", "d--"},
        SplitRow{"*p == &x", true, Comparison::Equal, 3, "*p", "&x"},
        SplitRow{"p->next->value > 1", true, Comparison::Greater, 15, "p->next->value", "1"},
        SplitRow{"a.operator==(b) == true", true, Comparison::Equal, 16, "a.operator==(b)", "true"},
        SplitRow{"a not_eq b", true, Comparison::NotEqual, 2, "a", "b"},
        // Unary for the compiler as well: no comparison at the top, or more than one loose
        // operator there.
        SplitRow{"flag", false}, SplitRow{"v.empty()", false}, SplitRow{"!done", false},
        SplitRow{"a == 1 && b == 3", false}, SplitRow{"a == 1 and b == 3", false},
        SplitRow{"a || b < c", false}, SplitRow{"x ? a == b : c", false},
        SplitRow{"flags & Mask", false}, SplitRow{"a == b == c", false},
        SplitRow{"a < b < c", false}, SplitRow{"a == b | c", false}, SplitRow{"x<y && y>z", false},
        // Ambiguous text: `x<y>>1` is x < (y >> 1) to the compiler, but reads as a template
        // closed by '>' followed by "> 1"; the splitter takes '>' and the check, whose compiler
        // saw '<', names no operand.
        SplitRow{"x<y>>1", true, Comparison::Greater, 4, "x<y>", "1"}));

TEST(CheckSiteTest, TextLiteralsAreLiteralsToo) {
  for (const char* text : {"\"x\"", "u8\"x\"", "L'a'", "'\\''", "R\"(a \" b)\"", "\"\""}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(isTextLiteral(text));
  }
  for (const char* text : {"s", "\"a\" \"b\"", "f(\"x\")", "x\"", "\"x\".size()", "'"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(isTextLiteral(text));
  }
  // A text literal operand gets no line, like a number.
  const Split split = splitOf("name == \"y\"");
  EXPECT_FALSE(split.leftIsLiteral);
  EXPECT_TRUE(split.rightIsLiteral);
}

TEST(CheckSiteTest, NumberLiterals) {
  for (const char* text :
       {"45.0", "-45.0", "+1", "7", "1e-9", "1E+9", ".5", "5.", "45.0f", "10u", "2.5L", "0"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(isNumberLiteral(text));
  }
  for (const char* text : {"", "-", ".", "e9", "1e", "1e+", "DefaultOvershootDeg", "(-35.0)",
                           "0x10", "45.0.0", "- 45.0", "abs(1.0)", "rate"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(isNumberLiteral(text));
  }
}

}  // namespace
