// The checks beyond a comparison of numbers, run inside real suites: every kind of operand as
// its line shows it, unary checks, QOR_REQUIRE ending its test, QOR_CHK_RAISES and QOR_CHK_NEAR,
// the fields of the structured events, tests on one line, and adding a formatter.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/unittest.hpp"
#include "qor/runtime/trace_text.hpp"
#include "support/harness_fixture.hpp"

namespace elsewhere {
// A type from elsewhere, shown through a toString declared in namespace qor.
struct Reading {
  int celsius;
};
}  // namespace elsewhere

namespace qor {
// Argument-dependent lookup on Reading alone would search elsewhere, not qor, so the row expecting
// "-4 C" shows that an overload declared here is found too.
std::string toString(const elsewhere::Reading& reading) {
  return std::to_string(reading.celsius) + " C";
}
}  // namespace qor

namespace {

using qor::harness::harnessState;
using qor::harness::testing_support::HarnessFixture;

// The body of forms::body, which runs beside the tests on one line for the run events; the other
// tests run their bodies through HarnessFixture::failuresOf.
std::function<void()> formsBody;

QOR_SUITE(formsSuite, "forms") {}
// formsBody is empty until a test sets it, and calling an empty std::function throws
// std::bad_function_call. A test that runs this suite must either set it or filter this test out.
QOR_TEST(formsSuite, "body") { formsBody(); }
// clang-format off
QOR_TEST(formsSuite, "left on a line") {} QOR_TEST(formsSuite, "right on a line") {}
// clang-format on

enum class Colour : std::int16_t { Red = -2, Blue = 9 };

struct Named {
  int id;
};
std::string toString(const Named& named) { return "named #" + std::to_string(named.id); }

// Has operator<< and no toString, so it covers the way through a stream.
struct Streamed {
  int id;
};
std::ostream& operator<<(std::ostream& stream, const Streamed& streamed) {
  return stream << "streamed " << streamed.id;
}

// Neither toString nor operator<<: shown by its size, which the array sets.
struct Opaque {
  unsigned char bytes[12];
};

// Starts from an empty string, since appendValueText adds to the text it is given.
template <class T>
std::string valueText(const T& value) {
  std::string text;
  qor::harness::appendValueText(text, value);
  return text;
}

// A range whose one element is itself, as a std::filesystem::path of one name is.
struct SelfRange {
  // The element is again a SelfRange with a begin() of its own, so descending into elements would
  // never end. The expected text is therefore the size form, "{?} (1 byte)".
  const SelfRange* begin() const { return this; }
  const SelfRange* end() const { return this + 1; }
};

// Text without a NUL, with more bytes right after it that are no part of it.
struct Unterminated {
  // Two char arrays in a row have no padding between them, so a read past the extent of text would
  // show up as "abcdxyz". The NUL at the end of after stops such a read inside the object.
  char text[4];
  char after[4];
};

// A type whose own text may be long.
struct Verbose {
  // toString hands this text over unquoted and uncut, so a cut seen in the result was made by the
  // harness.
  std::string text;
};
std::string toString(const Verbose& verbose) { return verbose.text; }

// The size of the result is count times that of the piece: a two-byte piece repeated 3 times gives
// 6 bytes.
std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

TEST(OperandTextTest, EachKindOfValue) {
  int object = 0;
  // A made-up address, never dereferenced, gives a row with known digits. The address of object
  // changes between runs, so its row compares no more than the "0x" in front.
  const void* const address = reinterpret_cast<const void*>(std::uintptr_t{0xBEEF});
  // Bytes that are not valid UTF-8 are escaped one by one. In "\xc3\x28" the lead byte lacks its
  // continuation, so it becomes \xC3 and 0x28 stays "("; ED A0 80 would encode a surrogate and C0
  // AF is an overlong form, so these are escaped as well. A char32_t holding the surrogate D800 is
  // shown as a code point escape instead.
  const struct {
    // Floating values show the shortest digits that read back in their own type: 0.2F gives "0.2",
    // not the longer digits it would have as a double. The long double row depends on the
    // platform: where long double is no wider than double, adding 1e-18 to 1 changes nothing and
    // "1.0" is right.
    std::string shown;
    // A range shows at most 32 elements: the row with 32 sevens is complete, the one with 40 has
    // the same 32 and then "...".
    std::string expected;
  } rows[] = {
      {valueText(-7), "-7"},
      {valueText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {valueText(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {valueText(static_cast<unsigned char>(200)), "200"},
      {valueText(0.1 + 0.2), "0.30000000000000004"},
      {valueText(2.5F), "2.5"},
      {valueText(true), "true"},
      {valueText(false), "false"},
      {valueText('a'), "'a'"},
      {valueText('\''), "'\\''"},
      {valueText('\n'), "'\\n'"},
      {valueText('\x1b'), "'\\x1B'"},
      {valueText(static_cast<char>(0xE9)), "'\\xE9'"},
      {valueText(U'\u00e9'), "'\xc3\xa9'"},
      {valueText(static_cast<char32_t>(0xD800)), "'\\x{D800}'"},
      {valueText(std::string("a\"b\\c\td\ne")), "\"a\\\"b\\\\c\\td\\ne\""},
      {valueText(std::string_view("caf\xc3\xa9 \x01\x7f")), "\"caf\xc3\xa9 \\x01\\x7F\""},
      {valueText(std::string("\xc3\x28 \xed\xa0\x80 \xc0\xaf")),
       "\"\\xC3( \\xED\\xA0\\x80 \\xC0\\xAF\""},
      {valueText("literal"), "\"literal\""},
      {valueText(static_cast<const char*>(nullptr)), "nullptr"},
      {valueText(nullptr), "nullptr"},
      {valueText(static_cast<int*>(nullptr)), "nullptr"},
      {valueText(address), "0xbeef"},
      {valueText(&object).substr(0, 2), "0x"},
      {valueText(Colour::Red), "-2"},
      {valueText(Colour::Blue), "9"},
      {valueText(Named{4}), "named #4"},
      {valueText(Streamed{5}), "streamed 5"},
      {valueText(elsewhere::Reading{-4}), "-4 C"},
      {valueText(Opaque{}), "{?} (12 bytes)"},
      {valueText(std::vector<int>{1, 2}), "{1, 2}"},
      {valueText(std::vector<int>{}), "{}"},
      {valueText(std::vector<int>(32, 7)),
       "{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, "
       "7, 7}"},
      {valueText(std::vector<int>(40, 7)),
       "{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, "
       "7, 7, ...}"},
      {valueText(std::map<std::string, int>{{"ada", 37}, {"bo", 5}}), "{\"ada\": 37, \"bo\": 5}"},
      {valueText(std::optional<int>(4)), "4"},
      {valueText(std::optional<int>()), "nullopt"},
      {valueText(std::nullopt), "nullopt"},
      {valueText(std::pair{2, std::string("two")}), "(2, \"two\")"},
      {valueText(std::tuple{'y', 0.1, false}), "('y', 0.1, false)"},
      {valueText(std::byte{0xa0}), "0xa0"},
      {valueText(std::byte{0x1f}), "0x1f"},
      {valueText(std::wstring(L"th\u00e9")), "\"th\xc3\xa9\""},
      {valueText(std::u8string(u8"\u00e9t\u00e9")), "\"\xc3\xa9t\xc3\xa9\""},
      {valueText(std::u16string(u"\U0001F600")), "\"\xf0\x9f\x98\x80\""},
      {valueText(std::u32string(U"\u20ac")), "\"\xe2\x82\xac\""},
      {valueText(0.2F), "0.2"},
      {valueText(1.0L + 1e-18L), LDBL_MANT_DIG > DBL_MANT_DIG ? "1.000000000000000001" : "1.0"},
      {valueText(static_cast<qor::harness::Int128>(1) << 101), "2535301200456458802993406410752"},
      {valueText(-(static_cast<qor::harness::Int128>(1) << 100)),
       "-1267650600228229401496703205376"},
      {valueText(~static_cast<qor::harness::UnsignedInt128>(0)),
       "340282366920938463463374607431768211455"},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the two texts
  // identify the row.
  for (const auto& row : rows) {
    EXPECT_EQ(row.shown, row.expected);
  }
}

// A value is read within its bounds and never without end: an array to its extent (a text to
// its first NUL), a range of itself not at all, and the whole text cut after
// MaxValueTextBytes, as a range is cut after its elements: with "...".
TEST(OperandTextTest, ValuesAreReadWithinTheirBounds) {
  using qor::harness::MaxValueTextBytes;
  const Unterminated unterminated{{'a', 'b', 'c', 'd'}, {'x', 'y', 'z', '\0'}};
  // The array has 8 bytes, of which those after "ab" are NULs. The text ends at the first of them,
  // not at the extent.
  const char terminated[8] = "ab";
  // No NUL at the end, and the middle unit becomes two bytes of UTF-8, so the extent counts units
  // and not the bytes shown.
  const char16_t units[3] = {u'h', u'\u00e9', u'!'};
  const int numbers[3] = {1, 2, 3};
  const int grid[2][2] = {{1, 2}, {3, 4}};
  // The first row is full and has no NUL: it must end at its own extent and not run on into 'd'.
  // The second ends at its NUL, so 'e' is not shown.
  const char names[2][3] = {{'a', 'b', 'c'}, {'d', '\0', 'e'}};
  const std::string huge(std::size_t{4} << 20, 'a');
  // The quotes count toward the bound, the dots do not: 1 + (MaxValueTextBytes - 2) + 1 bytes,
  // then "...".
  const std::string quotedHuge = "\"" + std::string(MaxValueTextBytes - 2, 'a') + "\"...";
  // Without quotes the whole bound goes to the text. A text of exactly MaxValueTextBytes gets no
  // dots, as a row below shows.
  const std::string verbose = std::string(MaxValueTextBytes, 'v') + "...";
  // In the two-byte row the "x" takes 1 byte and MaxValueTextBytes / 2 - 1 sequences take
  // MaxValueTextBytes - 2, which makes MaxValueTextBytes - 1. The next sequence would need two
  // bytes where one is left, so it is dropped whole. This sum needs an even MaxValueTextBytes.
  const struct {
    std::string shown;
    std::string expected;
  } rows[] = {
      {valueText(unterminated.text), "\"abcd\""},
      {valueText(terminated), "\"ab\""},
      {valueText(units), "\"h\xc3\xa9!\""},
      {valueText(numbers), "{1, 2, 3}"},
      {valueText(grid), "{{1, 2}, {3, 4}}"},
      {valueText(names), "{\"abc\", \"d\"}"},
      {valueText(SelfRange{}), "{?} (1 byte)"},
      {valueText(huge), quotedHuge},
      {valueText(std::string_view(huge.c_str())), quotedHuge},
      {valueText(huge.c_str()), quotedHuge},
      {valueText(Verbose{std::string(std::size_t{4} << 20, 'v')}), verbose},
      {valueText(Verbose{std::string(MaxValueTextBytes, 'v')}),
       std::string(MaxValueTextBytes, 'v')},
      // The bound falls inside a two-byte sequence: the cut keeps sequences whole.
      {valueText(Verbose{"x" + repeated("\xc3\xa9", MaxValueTextBytes)}),
       "x" + repeated("\xc3\xa9", MaxValueTextBytes / 2 - 1) + "..."},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.shown, row.expected);
  }
  // A range of long texts stops before the element that finds the text full.
  const std::vector<std::string> lines(40, std::string(1000, 'b'));
  const std::string line = "\"" + std::string(1000, 'b') + "\"";
  const std::string shown = valueText(lines);
  // The fifth line gets what is left after the brace (1), four quoted lines of 1002 bytes, four
  // separators of 2 and its own two quotes: MaxValueTextBytes - 4019 bytes. The first "..." marks
  // the cut text, the second the elements not shown. The expectation holds while the fifth line is
  // the one cut, so for a MaxValueTextBytes from 4019 to 5018.
  EXPECT_EQ(shown, "{" + line + ", " + line + ", " + line + ", " + line + ", \"" +
                       std::string(MaxValueTextBytes - 1 - 4 * line.size() - 4 * 2 - 2, 'b') +
                       "\"..., ...}");
  // The bracket and two quotes take 3 bytes of the bound. The elements 1 and 'c' are replaced by
  // one "...", and the closing bracket is still written.
  EXPECT_EQ(valueText(std::tuple{huge, 1, 'c'}),
            "(\"" + std::string(MaxValueTextBytes - 3, 'a') + "\"..., ...)");
}

struct Plain {
  int first;
  int second;
};

// The order of the virtual functions fixes the expected slot. In the Itanium C++ ABI a virtual
// destructor takes slots 0 and 1, so first has slot 2 and second slot 3; a virtual function added
// before second would move it.
struct WithVirtuals {
  virtual ~WithVirtuals() = default;
  virtual void first() {}
  virtual void second() {}
  void plain() {}
};

// Values shown as a reader expects them: a member pointer by what it points to, a smart pointer
// as the pointer it holds, a variant as the value it holds, and an optional inside an optional
// apart from an empty one.
TEST(OperandTextTest, ValuesShowAsAReaderExpects) {
  int object = 4;
  const std::unique_ptr<int> owned = std::make_unique<int>(5);
  // A char pointer is otherwise shown as text, but this one points to a single 'x' with no NUL
  // after it. Reading it as a string would run past the object, so the address is expected.
  const std::shared_ptr<char> shared = std::make_shared<char>('x');
  const std::unique_ptr<char[]> text = std::make_unique<char[]>(4);
  // The parameter type turns any object pointer into const void*, so the expected text is an
  // address even where get() returns a char*, which valueText would take as a string.
  const auto addressText = [](const void* address) { return valueText(address); };
  using Optional2 = std::optional<std::optional<int>>;
  // A pointer to the first member has offset 0 and still is not null, so it has a row apart from
  // the null member pointer. The address of plain is not known beforehand: its row compares the
  // first 21 characters, up to and including "0x".
  const struct {
    std::string shown;
    std::string expected;
  } rows[] = {
      {valueText(&Plain::second), "member at offset " + std::to_string(offsetof(Plain, second))},
      {valueText(&Plain::first), "member at offset 0"},
      {valueText(static_cast<int Plain::*>(nullptr)), "nullptr"},
      {valueText(&WithVirtuals::second), "virtual member function in slot 3"},
      {valueText(&WithVirtuals::plain).substr(0, 21), "member function at 0x"},
      {valueText(static_cast<void (WithVirtuals::*)()>(nullptr)), "nullptr"},
      {valueText(std::unique_ptr<int>()), "nullptr"},
      {valueText(std::shared_ptr<int>()), "nullptr"},
      {valueText(owned), addressText(owned.get())},
      {valueText(shared), addressText(shared.get())},
      {valueText(text), addressText(text.get())},
      {valueText(std::variant<int, std::string>(std::string("x"))), "\"x\""},
      {valueText(std::variant<int, std::string>(3)), "3"},
      {valueText(std::variant<std::monostate, int>()), "monostate"},
      {valueText(std::monostate{}), "monostate"},
      {valueText(std::variant<int*, double>(&object)), addressText(&object)},
      {valueText(Optional2()), "nullopt"},
      {valueText(Optional2(std::optional<int>())), "{nullopt}"},
      {valueText(Optional2(std::optional<int>(4))), "{4}"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.shown, row.expected);
  }
}

// Decomposer{} <= x takes the left operand, and the comparison after it gives a result to ask with
// holds(). Since <= binds tighter than == and groups from the left with <, a check can put
// Decomposer{} <= in front of an expression without brackets; here they are written out.
TEST(CheckComparisonTest, MixedTypesCompareByValue) {
  using qor::harness::Decomposer;
  const std::size_t four = 4;
  EXPECT_TRUE(((Decomposer{} <= four) == 4).holds());
  // The built-in < would convert -1 to the largest size_t and be false.
  EXPECT_TRUE(((Decomposer{} <= -1) < four).holds());
  // The built-in == would convert -1 to 0xFFFFFFFFFFFFFFFF and be true; by value the two differ.
  EXPECT_FALSE(((Decomposer{} <= std::uint64_t{0xFFFFFFFFFFFFFFFF}) == -1).holds());
  EXPECT_TRUE(((Decomposer{} <= 'a') == 'a').holds());
  // Whether char is signed depends on the platform: there -1 stays below 0, or becomes 255 and
  // does not. The expected result is computed the same way instead of being fixed.
  EXPECT_TRUE(((Decomposer{} <= static_cast<char>(-1)) < 0U).holds() ==
              (static_cast<char>(-1) < 0));
  EXPECT_TRUE(((Decomposer{} <= true) == 1).holds());
  EXPECT_TRUE(((Decomposer{} <= std::string("x")) == "x").holds());
  EXPECT_TRUE(((Decomposer{} <= Colour::Red) != Colour::Blue).holds());
}

class CheckFormsTest : public HarnessFixture {
 protected:
  void SetUp() override {
    HarnessFixture::SetUp();
    addRecorder();
  }
  void TearDown() override {
    // formsBody is a namespace-scope variable and outlives the test, so it is emptied lest a later
    // run call this test's body.
    formsBody = nullptr;
    HarnessFixture::TearDown();
  }
  // Columns count from 0. A comparison is placed at its operator, another check at the start of
  // its first argument: in "QOR_CHK(v.size() == 4);" indented by 4, the argument starts at 12 and
  // the == stands at 21. Reindenting or reformatting such a line changes the expected numbers.
  std::string at(int line, int column, const std::string& expression) const {
    return qor::harness::testing_support::checkMessage(__FILE__, line, column, expression);
  }
};

TEST_F(CheckFormsTest, UnaryChecksShowTheExpressionWasFalse) {
  const bool ready = false;
  const std::vector<int> empty;
  int line = 0;
  const auto failures = failureLinesOf([&] {
    // Set inside the body and read after the run, hence the capture by reference. The checks must
    // follow directly, since the expectations count from this line.
    line = __LINE__ + 1;
    QOR_CHK(ready);
    QOR_CHK(!empty.empty());
    // With && there is no single comparison to take apart, so the whole expression is reported as
    // one value, although its left half held.
    QOR_CHK(empty.size() == 0 && ready);
  });
  EXPECT_EQ(failures, (std::vector<std::string>{
                          at(line, 12, "ready") + " | ready was false",
                          at(line + 1, 12, "!empty.empty()") + " | !empty.empty() was false",
                          at(line + 2, 12, "empty.size() == 0 && ready") +
                              " | empty.size() == 0 && ready was false"}));
}

TEST_F(CheckFormsTest, ComparisonsOfAnyValueNameTheirOperands) {
  const std::vector<int> v{1, 2, 3};
  const int* p = &v[0];
  const std::string name = "y";
  int line = 0;
  const auto failures = failureLinesOf([&] {
    line = __LINE__ + 1;
    // The report leaves out an operand whose source text already is its value: v.size() is listed,
    // the literal 4 is not.
    QOR_CHK(v.size() == 4);
    QOR_CHK(p == nullptr);
    QOR_CHK(name == std::string("x"));
    QOR_CHK(Colour::Red == Colour::Blue);
  });
  ASSERT_EQ(failures.size(), 4U);
  EXPECT_EQ(failures[0], at(line, 21, "v.size() == 4") + " | v.size() was 3");
  // The address in p differs between runs, so the position and the "p was 0x" part are compared
  // separately.
  EXPECT_EQ(failures[1].substr(0, failures[1].find(" | ")), at(line + 1, 14, "p == nullptr"));
  EXPECT_NE(failures[1].find(" | p was 0x"), std::string::npos);
  EXPECT_EQ(failures[2], at(line + 2, 17, "name == std::string(\"x\")") +
                             " | name was \"y\" | std::string(\"x\") was \"x\"");
  EXPECT_EQ(failures[3], at(line + 3, 24, "Colour::Red == Colour::Blue") +
                             " | Colour::Red was -2 | Colour::Blue was 9");
}

TEST_F(CheckFormsTest, RequireEndsTheTestAfterItsReport) {
  bool ranOn = false;
  int line = 0;
  const auto failures = failureLinesOf([&] {
    line = __LINE__ + 1;
    QOR_REQUIRE(1 + 1 == 3);
    ranOn = true;
  });
  EXPECT_FALSE(ranOn);
  // Exactly one line: ending the test early adds no second failure to the check's own.
  EXPECT_EQ(failures, std::vector<std::string>{at(line, 22, "1 + 1 == 3") + " | 1 + 1 was 2"});
  ASSERT_EQ(recorder->failures.size(), 1U);
  EXPECT_TRUE(recorder->failures[0].check->fatal);
  // Ending the body early still closes the test and then the suite, in that order.
  EXPECT_EQ(log.back(), "suiteEnded");
  EXPECT_EQ(log[log.size() - 2], "testEnded fixture/body FAILED");
}

TEST_F(CheckFormsTest, RaisesHoldsOnlyForItsType) {
  const auto raiseValueError = [] {
    qor::runtime::raiseExceptionEx(qor::runtime::ValueError("bad"), "ValueError");
  };
  int line = 0;
  const auto failures = failureLinesOf([&] {
    line = __LINE__ + 1;
    // The first three checks hold and so leave no line: the exact type, then a base class twice,
    // as std::out_of_range is a std::logic_error. The first expected failure is therefore at line
    // + 3.
    QOR_CHK_RAISES(raiseValueError(), qor::runtime::ValueError);
    QOR_CHK_RAISES(raiseValueError(), qor::runtime::RecoverableError);
    QOR_CHK_RAISES(throw std::out_of_range("far"), std::logic_error);
    QOR_CHK_RAISES(static_cast<void>(0), std::exception);
    QOR_CHK_RAISES(raiseValueError(), std::out_of_range);
    // An int carries no message, so the report ends with the type's name.
    QOR_CHK_RAISES(throw 7, std::exception);
  });
  EXPECT_EQ(
      failures,
      (std::vector<std::string>{
          at(line + 3, 19, "static_cast<void>(0) raises std::exception") + " | nothing was raised",
          at(line + 4, 19, "raiseValueError() raises std::out_of_range") +
              " | ValueError was raised: \"bad\"",
          at(line + 5, 19, "throw 7 raises std::exception") + " | int was raised"}));
}

TEST_F(CheckFormsTest, NearShowsAllThreeValues) {
  const double rate = 25.5;
  int line = 0;
  const auto failures = failureLinesOf([&] {
    line = __LINE__ + 1;
    // The distance is exactly 0.5, and these numbers have no rounding error in binary, so this
    // check shows that the tolerance itself still counts as near.
    QOR_CHK_NEAR(rate, 25.0, 0.5);
    QOR_CHK_NEAR(rate, 25.0, 0.25);
    // Every ordered comparison with NaN is false, so the check has to fail here rather than find
    // no distance that is too large.
    QOR_CHK_NEAR(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0);
  });
  ASSERT_EQ(failures.size(), 2U);
  EXPECT_EQ(failures[0], at(line + 1, 17, "rate is within 0.25 of 25.0") +
                             " | rate was 25.5 | 25.0 was 25.0 | 0.25 was 0.25");
  EXPECT_EQ(failures[1].substr(0, failures[1].find(" | ")),
            at(line + 2, 17, "std::numeric_limits<double>::quiet_NaN() is within 1.0 of 0.0"));
}

// A check form of its own, written as a project adds one: its site, and on failure the generic
// report with its operands and what it wanted.
template <class T>
void verifyEven(const qor::harness::CheckSite& site, bool fatal, const char* text, const T& value) {
  // Compared with 0 and not with 1, because the remainder of a negative odd number is -1.
  if (value % 2 != 0) {
    // The operand's text is made on failure alone, so a check that holds does not pay for it. The
    // fatal flag passes through and decides whether the test goes on.
    qor::harness::reportCheckFailure(site, fatal, {{text, qor::harness::valueText(value)}},
                                     "an even number");
  }
}
// The value is evaluated once, as the argument of verifyEven; its other uses are its spelling. The
// do block gives each check its own scope for qorCheckSite_, so several can stand in one function,
// and makes the macro a single statement.
#define CHK_EVEN(value)                                                    \
  do {                                                                     \
    QOR_CHECK_SITE_(qorCheckSite_, "CHK_EVEN", #value, #value " is even"); \
    QOR_AT(verifyEven(qorCheckSite_, false, #value, (value)));             \
  } while (false)
#define REQUIRE_EVEN(value)                                                    \
  do {                                                                         \
    QOR_CHECK_SITE_(qorCheckSite_, "REQUIRE_EVEN", #value, #value " is even"); \
    QOR_AT(verifyEven(qorCheckSite_, true, #value, (value)));                  \
  } while (false)

TEST_F(CheckFormsTest, AFormOfItsOwnReportsThroughTheGenericFailure) {
  const int rounds = 3;
  bool after = false;
  int line = 0;
  const auto failures = failureLinesOf([&] {
    line = __LINE__ + 1;
    CHK_EVEN(rounds + 1);
    CHK_EVEN(rounds);
    // 3 * 5 = 15 is odd and the form is fatal, so the assignment below is not reached.
    REQUIRE_EVEN(rounds * 5);
    after = true;
  });
  ASSERT_EQ(failures.size(), 2U);
  EXPECT_EQ(failures[0],
            at(line + 1, 13, "rounds is even") + " | rounds was 3 | wanted: an even number");
  EXPECT_EQ(failures[1], at(line + 2, 17, "rounds * 5 is even") +
                             " | rounds * 5 was 15 | wanted: an even number");
  EXPECT_FALSE(after);
}

TEST_F(CheckFormsTest, EventsCarryTheirFields) {
  const double rate = 1.0;
  int line = 0;
  failuresOf([&] {
    line = __LINE__ + 1;
    // This check fails without being fatal, so the body goes on to the exception and one test
    // records two failures but a single result.
    QOR_CHK(rate >= 2.0);
    QOR_MODULE_FRAME("check_forms_test");
    // This is line + 2, the position the trace must name, not the line where the module frame was
    // opened.
    QOR_AT(qor::runtime::raiseExceptionEx(qor::runtime::ValueError("jammed"), "ValueError"));
  });
  ASSERT_EQ(recorder->failures.size(), 2U);
  ASSERT_TRUE(recorder->failures[0].check);
  const qor::harness::CheckFailure& check = *recorder->failures[0].check;
  EXPECT_EQ(check.file, __FILE__);
  EXPECT_EQ(check.line, line);
  EXPECT_EQ(check.column, 17);
  EXPECT_EQ(check.expression, "rate >= 2.0");
  // One operand, rate: the literal 2.0 is not listed.
  ASSERT_EQ(check.operands.size(), 1U);
  EXPECT_EQ(check.operands[0].text, "rate");
  EXPECT_EQ(check.operands[0].value, "1.0");
  EXPECT_FALSE(check.fatal);
  ASSERT_TRUE(recorder->failures[1].exception);
  const qor::harness::CapturedException& exception = *recorder->failures[1].exception;
  EXPECT_EQ(exception.typeName, "ValueError");
  EXPECT_EQ(exception.message, "jammed");
  EXPECT_FALSE(exception.foreign);
  ASSERT_FALSE(exception.trace.empty());
  // The module frame at the raising line, nothing of the suite or the test.
  const std::string expectedTrace =
      std::string(__FILE__) + "(" + std::to_string(line + 2) + ") check_forms_test\n";
  EXPECT_EQ(exception.stackTrace, expectedTrace);
  std::string traceText;
  qor::runtime::appendTraceText(traceText, exception.trace);
  // The trace kept as data must give the same text as the one stored ready-made.
  EXPECT_EQ(traceText, expectedTrace);
  ASSERT_EQ(recorder->results.size(), 1U);
  EXPECT_EQ(recorder->results[0].status, qor::harness::TestStatus::FAILED);
}

TEST_F(CheckFormsTest, RunEventsCountTheSelectionAndTheOutcomes) {
  formsBody = [] { QOR_CHK(1 == 2); };
  // The first filter selects the body and the second the two tests that share a line: 3 selected,
  // of which the empty two pass and the body fails.
  useFilters({"forms::body", "forms::*line"});
  qor::harness::runAllSuites();
  ASSERT_EQ(recorder->runStarts.size(), 1U);
  EXPECT_EQ(recorder->runStarts[0].selectedCount(), 3U);
  ASSERT_EQ(recorder->runSummaries.size(), 1U);
  EXPECT_EQ(recorder->runSummaries[0].passed, 2U);
  EXPECT_EQ(recorder->runSummaries[0].failed, 1U);
  EXPECT_EQ(recorder->runSummaries[0].skipped, 0U);
}

TEST_F(CheckFormsTest, TestsOnOneLineAreTwoTestsInSourceOrder) {
  // The filter also keeps out forms::body, whose formsBody is not set here.
  useFilters({"*on a line"});
  qor::harness::runSuite(formsSuite);
  EXPECT_EQ(log, (std::vector<std::string>{"suiteStarted forms", "testStarted left on a line",
                                           "testEnded forms/left on a line OK",
                                           "testStarted right on a line",
                                           "testEnded forms/right on a line OK", "suiteEnded"}));
}

class AddFormatterTest : public HarnessFixture {};

TEST_F(AddFormatterTest, BesideKeepsTheConsoleInFrontInsteadLeavesItOut) {
  // Forgets what the fixture set up, so that ensureInitialized below starts afresh and finds the
  // formatter added before it.
  harnessState().reset();
  auto added = std::make_shared<qor::harness::OutputFormatter>();
  qor::harness::addFormatter(added);
  qor::harness::ensureInitialized();
  ASSERT_EQ(harnessState().formatters().size(), 2U);
  EXPECT_NE(std::dynamic_pointer_cast<qor::harness::ConsoleOutputFormatter>(
                harnessState().formatters()[0]),
            nullptr);
  EXPECT_EQ(harnessState().formatters()[1], added);
  // Initialisation has already put the console in front, so a request to replace it is refused
  // with a ValueError.
  EXPECT_THROW(qor::harness::addFormatter(added, qor::harness::ConsoleReport::Instead),
               qor::runtime::ValueError);

  // After another reset the same formatter can be added again, this time in place of the console.
  harnessState().reset();
  qor::harness::addFormatter(added, qor::harness::ConsoleReport::Instead);
  qor::harness::ensureInitialized();
  // The whole list is compared, so a console formatter at any position would fail the test.
  EXPECT_EQ(harnessState().formatters(),
            std::vector<std::shared_ptr<qor::harness::OutputFormatter>>{added});
}

}  // namespace
