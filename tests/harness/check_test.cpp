// QOR_CHK at run time: each operand is evaluated once, the comparison is IEEE's (NaN fails all
// but !=) and integers' by value (128-bit ones too), a failure records the message and one
// " was " line per operand that is not a literal, reports it and lets the code go on, and the
// check keeps no frame of its own. Checks inside a raises-check's expression, and the context
// lines a failure carries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "qor/harness/check/detail/current_exception.hpp"
#include "qor/harness/check/detail/type_name.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/unittest.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/frames.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::Comparison;
using qor::harness::Decomposer;
using qor::harness::harnessState;
using qor::harness::testing_support::checkMessage;
using qor::harness::testing_support::HarnessFixture;
using std::abs;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr long double LongInfinity = std::numeric_limits<long double>::infinity();
constexpr std::int64_t TwoTo53 = std::int64_t{1} << 53;
constexpr std::int64_t I64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t I64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();

template <class Left, class Right>
bool holds(Left left, Comparison comparison, Right right) {
  switch (comparison) {
    case Comparison::Equal:
      return ((Decomposer{} <= left) == right).holds();
    case Comparison::NotEqual:
      return ((Decomposer{} <= left) != right).holds();
    case Comparison::Less:
      return ((Decomposer{} <= left) < right).holds();
    case Comparison::LessEqual:
      return ((Decomposer{} <= left) <= right).holds();
    case Comparison::Greater:
      return ((Decomposer{} <= left) > right).holds();
    case Comparison::GreaterEqual:
      return ((Decomposer{} <= left) >= right).holds();
  }
  return false;
}

TEST(CheckComparisonTest, FloatingComparisonsFollowIeee) {
  struct Row {
    double left;
    Comparison comparison;
    double right;
    bool expected;
  };
  const std::vector<Row> rows = {
      {1.0, Comparison::Equal, 1.0, true},          {1.0, Comparison::Equal, 2.0, false},
      {-0.0, Comparison::Equal, 0.0, true},         {NaN, Comparison::Equal, NaN, false},
      {NaN, Comparison::NotEqual, NaN, true},       {NaN, Comparison::Less, 1.0, false},
      {NaN, Comparison::LessEqual, 1.0, false},     {NaN, Comparison::Greater, 1.0, false},
      {NaN, Comparison::GreaterEqual, 1.0, false},  {1.0, Comparison::Less, NaN, false},
      {45.0, Comparison::LessEqual, 45.0, true},    {-45.0, Comparison::GreaterEqual, -45.0, true},
      {Infinity, Comparison::Greater, 1e308, true}, {0.0, Comparison::Less, 1e-9, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.left << " op" << static_cast<int>(row.comparison) << " " << row.right);
    EXPECT_EQ(holds(row.left, row.comparison, row.right), row.expected);
  }
}

TEST(CheckComparisonTest, IntegersCompareByValueWhateverTheirSignedness) {
  EXPECT_TRUE(holds(-1, Comparison::Less, 1U));
  EXPECT_FALSE(holds(-1, Comparison::Equal, 0xFFFFFFFFU));
  EXPECT_TRUE(holds(3, Comparison::Equal, 3.0));
  // 128-bit integers too, also where the standard traits do not know them (ISO mode).
  const qor::harness::UnsignedInt128 largest = ~qor::harness::UnsignedInt128{0};
  const qor::harness::Int128 minusOne = -1;
  EXPECT_FALSE(holds(largest, Comparison::Equal, -1));
  EXPECT_FALSE(holds(minusOne, Comparison::Equal, largest));
  EXPECT_TRUE(holds(largest, Comparison::NotEqual, -1));
  EXPECT_TRUE(holds(minusOne, Comparison::Less, largest));
  EXPECT_TRUE(holds(largest, Comparison::Greater, minusOne));
  EXPECT_TRUE(holds(minusOne, Comparison::Equal, -1LL));
  EXPECT_TRUE(holds(largest >> 64, Comparison::Equal, ~0ULL));
}

class CheckFailureTest : public HarnessFixture {};

// QOR_CHK_NEAR measures the distance in the operands' own precision: integers exactly, floating
// values in the widest floating type among the operands; equal values hold, infinities included,
// and a NaN anywhere fails.
TEST_F(CheckFailureTest, NearMeasuresInTheOperandsOwnPrecision) {
  const qor::harness::Int128 minus2To100 = -(static_cast<qor::harness::Int128>(1) << 100);
  const std::vector<std::pair<std::function<void()>, bool>> rows = {
      {[] { QOR_CHK_NEAR(TwoTo53 + 1, TwoTo53, 0); }, false},
      {[] { QOR_CHK_NEAR(TwoTo53 + 1, TwoTo53, 1); }, true},
      {[] { QOR_CHK_NEAR(U64Max, U64Max - 1, 0); }, false},
      {[] { QOR_CHK_NEAR(U64Max, U64Max - 1, 1U); }, true},
      {[] { QOR_CHK_NEAR(U64Max, U64Max, 0); }, true},
      {[] { QOR_CHK_NEAR(I64Min, I64Max, U64Max); }, true},
      {[] { QOR_CHK_NEAR(I64Min, I64Max, U64Max - 1); }, false},
      {[] { QOR_CHK_NEAR(I64Max, I64Min, 1.8446744073709552e19); }, true},
      {[] { QOR_CHK_NEAR(I64Max, I64Min, 1.8446744073709550e19); }, false},
      {[=] { QOR_CHK_NEAR(minus2To100, minus2To100 + 3, 3); }, true},
      {[=] { QOR_CHK_NEAR(minus2To100, minus2To100 + 3, 2.5); }, false},
      {[] { QOR_CHK_NEAR(3, 4, 0.5); }, false},
      {[] { QOR_CHK_NEAR(3, 4, 1.0F); }, true},
      {[] { QOR_CHK_NEAR(-2, 2U, 4); }, true},
      {[] { QOR_CHK_NEAR(7, 7, -1); }, true},
      {[] { QOR_CHK_NEAR(TwoTo53 + 1, static_cast<double>(TwoTo53), 0); }, false},
      {[] { QOR_CHK_NEAR(1.0L + 1e-18L, 1.0L, 0); },
       std::numeric_limits<long double>::digits <= std::numeric_limits<double>::digits},
      {[] { QOR_CHK_NEAR(1.0L + 1e-18L, 1.0, 0.0); },
       std::numeric_limits<long double>::digits <= std::numeric_limits<double>::digits},
      {[] { QOR_CHK_NEAR(1e400L, 2e400L, 1); }, false},
      {[] { QOR_CHK_NEAR(1e400L, 2e400L, 1e401L); }, true},
      {[] { QOR_CHK_NEAR(0.1F, 0.1, 0.0); }, false},
      {[] { QOR_CHK_NEAR(25.5, 25.0, 0.5); }, true},
      {[] { QOR_CHK_NEAR(1.0, 1.5, 0); }, false},
      {[] { QOR_CHK_NEAR(1.0, 2.0, 1); }, true},
      {[] { QOR_CHK_NEAR(0.0, 1e300, U64Max); }, false},
      {[] { QOR_CHK_NEAR(Infinity, Infinity, 0.0); }, true},
      {[] { QOR_CHK_NEAR(-LongInfinity, -LongInfinity, 0); }, true},
      {[] { QOR_CHK_NEAR(-Infinity, Infinity, 1e308); }, false},
      {[] { QOR_CHK_NEAR(1.0, 1e300, Infinity); }, true},
      {[] { QOR_CHK_NEAR(NaN, NaN, Infinity); }, false},
      {[] { QOR_CHK_NEAR(1.0, 1.0, NaN); }, false},
      {[] { QOR_CHK_NEAR(1.0, 2.0, NaN); }, false},
      {[] { QOR_CHK_NEAR(3, 4, NaN); }, false},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i);
    EXPECT_EQ(failuresOf(rows[i].first).empty(), rows[i].second);
  }
}

// A value whose text fails to be made.
struct Unprintable {};
[[maybe_unused]] std::string toString(const Unprintable& /*value*/) {
  throw std::runtime_error("no text");
}

TEST_F(CheckFailureTest, EachOperandIsEvaluatedOnce) {
  int calls = 0;
  const auto next = [&calls] { return static_cast<double>(++calls); };
  const auto failures = failuresOf([&] {
    QOR_CHK(next() == 1.0);
    EXPECT_EQ(calls, 1);
    QOR_CHK(next() < 0.0);
  });
  // The failure's line shows the value the comparison used, without evaluating again.
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].check->operands.at(0).value, "2.0");
}

TEST_F(CheckFailureTest, APassingCheckRecordsNothing) {
  const double rate = 5.0;
  EXPECT_TRUE(failuresOf([&] { QOR_CHK(rate == 5.0); }).empty());
  EXPECT_EQ(recorder->results.at(0).status, qor::harness::TestStatus::OK);
}

TEST_F(CheckFailureTest, AFailedCheckReportsAndTheCodeGoesOn) {
  const double rate = 44.0;
  int checkLine = 0;
  bool wentOn = false;
  const auto failures = failureLinesOf([&] {
    checkLine = __LINE__ + 1;
    QOR_CHK(rate == 45.0);
    wentOn = true;
  });
  EXPECT_EQ(failures,
            std::vector<std::string>{checkMessage(__FILE__, checkLine, 17, "rate == 45.0") +
                                     " | rate was 44.0"});
  EXPECT_TRUE(wentOn);
  EXPECT_EQ(recorder->results.at(0).status, qor::harness::TestStatus::FAILED);
}

// A check written inside another macro's argument: the code a raises-check runs may check too.
TEST_F(CheckFailureTest, ChecksInsideARaisesChecksExpressionReportAsAnyOther) {
  const double rate = 44.0;
  const auto failures = failuresOf([&] {
    QOR_CHK_RAISES(
        [&] {
          QOR_INFO("inside");
          QOR_CHK(rate == 45.0);
          QOR_CHK_NEAR(rate, 45.0, 0.5);
          throw std::runtime_error("raised");
        }(),
        std::runtime_error);
  });
  ASSERT_EQ(failures.size(), 2U);
  EXPECT_EQ(failures[0].check->expression, "rate == 45.0");
  EXPECT_EQ(failures[0].check->operands.at(0).value, "44.0");
  EXPECT_EQ(failures[0].messages, std::vector<std::string>{"inside"});
  EXPECT_EQ(failures[1].check->expression, "rate is within 0.5 of 45.0");
  EXPECT_EQ(failures[1].messages, std::vector<std::string>{"inside"});
}

// The lines an exception takes along belong to its own report: a raises-check that wanted the
// exception drops them, one that did not shows them, and a later exception never sees them.
TEST_F(CheckFailureTest, ContextThatAnExceptionTookAlongGoesToItsOwnReportOnly) {
  const auto failures = failuresOf([] {
    QOR_INFO("test");
    QOR_CHK_RAISES(
        [] {
          QOR_INFO("wanted");
          throw std::runtime_error("wanted");
        }(),
        std::runtime_error);
    QOR_CHK_RAISES_ANY([] {
      QOR_INFO("anything");
      throw 1;
    }());
    QOR_CHK_NO_RAISE([] {
      QOR_INFO("unwanted");
      throw std::logic_error("unwanted");
    }());
    throw std::logic_error("later");
  });
  ASSERT_EQ(failures.size(), 2U);
  EXPECT_EQ(failures[0].messages, (std::vector<std::string>{"test", "unwanted"}));
  ASSERT_TRUE(failures[1].exception.has_value());
  EXPECT_EQ(failures[1].exception->message, "later");
  EXPECT_EQ(failures[1].messages, std::vector<std::string>{"test"});
}

struct DerivedError : std::logic_error {
  using std::logic_error::logic_error;
};

// The dynamic type of the exception being handled, as a caught std::exception's typeid has it,
// also when the throw sliced it or it came back through an exception_ptr.
TEST(CurrentExceptionTypeNameTest, IsTheDynamicTypeOfTheExceptionBeingHandled) {
  using qor::harness::currentExceptionTypeName;
  using qor::harness::demangledTypeName;
  EXPECT_EQ(currentExceptionTypeName(), "");
  const DerivedError derived("derived");
  const std::vector<std::function<void()>> raises{
      [&] { throw derived; },
      [&] { throw static_cast<const std::logic_error&>(derived); },
      [&] { std::rethrow_exception(std::make_exception_ptr(derived)); },
      [] { throw std::out_of_range("far"); },
  };
  for (const std::function<void()>& raise : raises) {
    try {
      raise();
    } catch (const std::exception& e) {
      EXPECT_EQ(currentExceptionTypeName(), demangledTypeName(typeid(e)));
    }
  }
  try {
    throw derived;
  } catch (...) {
    EXPECT_EQ(currentExceptionTypeName(), "(anonymous namespace)::DerivedError");
  }
  try {
    throw 3;
  } catch (...) {
    EXPECT_EQ(currentExceptionTypeName(), "int");
  }
}

// The exception being handled as the harness records it, and the name a check shows for it: the
// system's own under the name it was raised with, with its trace; any other as foreign, by its
// C++ type.
TEST(CaptureCurrentExceptionTest, RecordsTheExceptionBeingHandled) {
  using qor::harness::captureCurrentException;
  using qor::harness::CapturedException;
  using qor::harness::shownTypeName;
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string typeName;
    std::string dynamicType;
    std::string message;
    bool foreign;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"the system's own",
       [] {
         QOR_MODULE_FRAME("capture_test");
         QOR_AT(qor::runtime::raiseExceptionEx(qor::runtime::ValueError("bad"), "ValueError"));
       },
       "ValueError", "qor::runtime::ValueError", "bad", false, "ValueError"},
      {"a std::exception", [] { throw std::out_of_range("far"); }, "<foreign exception>",
       "std::out_of_range", "far", true, "std::out_of_range"},
      {"a sliced one", [] { throw static_cast<const std::logic_error&>(DerivedError("cut")); },
       "<foreign exception>", "std::logic_error", "cut", true, "std::logic_error"},
      {"no std::exception", [] { throw 3; }, "<foreign exception>", "int", "", true, "int"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.raise();
      FAIL() << "nothing raised";
    } catch (...) {
      const CapturedException captured = captureCurrentException();
      EXPECT_EQ(captured.typeName, c.typeName);
      EXPECT_EQ(captured.dynamicType, c.dynamicType);
      EXPECT_EQ(captured.message, c.message);
      EXPECT_EQ(captured.foreign, c.foreign);
      EXPECT_EQ(shownTypeName(captured), c.shown);
      const qor::runtime::Exception* own = qor::runtime::getCurrentException();
      if (own != nullptr) {
        // The trace recorded at the raise, and its text.
        ASSERT_FALSE(captured.trace.empty());
        EXPECT_EQ(captured.trace.size(), own->trace.size());
        EXPECT_STREQ(captured.trace.back().procname, "capture_test");
        EXPECT_NE(captured.stackTrace.find("capture_test"), std::string::npos);
      } else {
        EXPECT_TRUE(captured.trace.empty());
        EXPECT_EQ(captured.stackTrace, "");
      }
    }
  }
}

// A foreign exception whose C++ type is not known (one from another language) is shown under
// the name that stands for every foreign exception.
TEST(CaptureCurrentExceptionTest, AForeignExceptionOfUnknownTypeIsShownAsForeign) {
  qor::harness::CapturedException captured;
  captured.typeName = qor::runtime::ForeignExceptionName;
  captured.foreign = true;
  EXPECT_EQ(qor::harness::shownTypeName(captured), "<foreign exception>");
  captured.dynamicType = "std::bad_alloc";
  EXPECT_EQ(qor::harness::shownTypeName(captured), "std::bad_alloc");
}

// An unwanted exception is named by its dynamic type; the system's own by the name it was raised
// under.
TEST_F(CheckFailureTest, AnUnwantedRaiseIsNamedByItsDynamicType) {
  const auto failures = failuresOf([] {
    QOR_CHK_NO_RAISE(throw DerivedError("derived"));
    QOR_CHK_NO_RAISE(throw std::out_of_range("far"));
    QOR_CHK_NO_RAISE(throw 3);
    QOR_CHK_NO_RAISE(qor::runtime::raiseExceptionEx(qor::runtime::ValueError("bad"), "ValueError"));
  });
  ASSERT_EQ(failures.size(), 4U);
  EXPECT_EQ(failures[0].check->operands.at(0).text, "(anonymous namespace)::DerivedError");
  EXPECT_EQ(failures[0].check->operands.at(0).value, "raised: \"derived\"");
  EXPECT_EQ(failures[1].check->operands.at(0).text, "std::out_of_range");
  EXPECT_EQ(failures[2].check->operands.at(0).text, "int");
  EXPECT_EQ(failures[3].check->operands.at(0).text, "ValueError");
  EXPECT_EQ(failures[3].check->operands.at(0).value, "raised: \"bad\"");
  EXPECT_EQ(failures[2].check->operands.at(0).value, "raised");
}

// The message of an unwanted exception is quoted like any string value, so that its spaces,
// line breaks and control bytes show.
TEST_F(CheckFailureTest, AnUnwantedRaisesMessageIsQuoted) {
  const auto failures = failuresOf([] {
    QOR_CHK_NO_RAISE(throw std::runtime_error(" two  spaces "));
    QOR_CHK_RAISES(throw std::logic_error("line\nbreak\t\x1b"), std::out_of_range);
    QOR_CHK_RAISES_WITH(throw std::runtime_error("quote \" and \\"), std::runtime_error, "x");
    QOR_CHK_NO_RAISE(throw std::runtime_error(""));
  });
  ASSERT_EQ(failures.size(), 4U);
  EXPECT_EQ(failures[0].check->operands.at(0).value, "raised: \" two  spaces \"");
  EXPECT_EQ(failures[1].check->operands.at(0).value, "raised: \"line\\nbreak\\t\\x1B\"");
  EXPECT_EQ(failures[2].check->operands.at(0).value, "raised: \"quote \\\" and \\\\\"");
  EXPECT_EQ(failures[3].check->operands.at(0).value, "raised");
}

// A context line whose text cannot be made is left out; the failure is reported whole.
TEST_F(CheckFailureTest, AContextLineThatCannotBeMadeLeavesTheFailureWhole) {
  const auto failures = failuresOf([] {
    QOR_INFO("kept");
    const Unprintable unprintable;
    QOR_CAPTURE(unprintable);
    const int x = 1;
    QOR_CHK(x == 2);
  });
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].check->expression, "x == 2");
  EXPECT_EQ(failures[0].messages, std::vector<std::string>{"kept"});
}

TEST_F(CheckFailureTest, OperandLinesSkipLiteralsAndShowValuesAsTheyWere) {
  const double rate = 26.0;
  const double nan = NaN;
  const double limit = 45.0;
  const int count = 4;
  const bool ready = false;
  const int* const none = nullptr;
  // Letters without a NUL, and text right after them that a read past their end would show.
  const struct {
    char letters[4];
    char guard[8];
  } guarded{{'w', 'x', 'y', 'z'}, "GUARD!!"};
  const int numbers[3] = {1, 2, 3};
  // One check per row; each row's lines after the check's own.
  const std::vector<std::pair<std::function<void()>, std::vector<std::string>>> rows = {
      {[&] { QOR_CHK(rate == 45.0); }, {"rate was 26.0"}},
      {[&] { QOR_CHK(45.0 == rate); }, {"rate was 26.0"}},
      {[&] { QOR_CHK(rate <= -45.0); }, {"rate was 26.0"}},
      {[&] { QOR_CHK(rate == limit); }, {"rate was 26.0", "limit was 45.0"}},
      {[&] { QOR_CHK(abs(rate - (20.0 + 5.0)) < 1e-9); }, {"abs(rate - (20.0 + 5.0)) was 1.0"}},
      {[&] { QOR_CHK(nan == limit); }, {"nan was nan", "limit was 45.0"}},
      {[&] { QOR_CHK(count == 3); }, {"count was 4"}},
      {[&] { QOR_CHK(count - 5 > 0); }, {"count - 5 was -1"}},
      {[&] { QOR_CHK(ready == true); }, {"ready was false"}},
      {[&] { QOR_CHK(false == !ready); }, {"!ready was true"}},
      {[&] { QOR_CHK(none != nullptr); }, {"none was nullptr"}},
      // An array is shown to its end, whatever it is compared with.
      {[&] { QOR_CHK(guarded.letters == nullptr); }, {"guarded.letters was \"wxyz\""}},
      {[&] { QOR_CHK(nullptr == guarded.letters); }, {"guarded.letters was \"wxyz\""}},
      {[&] { QOR_CHK(numbers == nullptr); }, {"numbers was {1, 2, 3}"}},
      // A literal alone is its own value: no "was" line, as for a literal operand.
      {[&] { QOR_CHK(false); }, {}},
      {[&] { QOR_CHK(0); }, {}},
      {[&] { QOR_CHK(nullptr); }, {}},
      {[&] { QOR_CHK_FALSE(true); }, {}},
      {[&] { QOR_CHK(ready); }, {"ready was false"}},
      {[&] { QOR_CHK_FALSE(!ready); }, {"!ready was true"}},
  };
  for (const auto& [check, operandLines] : rows) {
    const auto failures = failuresOf(check);
    ASSERT_EQ(failures.size(), 1U);
    const std::vector<std::string> lines = qor::harness::failureLines(failures[0]);
    SCOPED_TRACE(lines.front());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), operandLines);
  }
}

TEST_F(CheckFailureTest, TheCheckMarksItsLineInTheCallersFrameAndAddsNone) {
  std::vector<std::pair<std::string, std::int64_t>> frames;
  struct FrameSnapshot : qor::harness::OutputFormatter {
    explicit FrameSnapshot(std::vector<std::pair<std::string, std::int64_t>>& frames)
        : frames(frames) {}
    void failureOccurred(const qor::harness::Failure&) override {
      for (const auto* frame = qor::runtime::framePtr; frame != nullptr; frame = frame->previous) {
        frames.emplace_back(frame->procname, frame->line);
      }
    }
    std::vector<std::pair<std::string, std::int64_t>>& frames;
  };
  harnessState().appendFormatter(std::make_shared<FrameSnapshot>(frames));
  std::int64_t checkLine = 0;
  failuresOf([&] {
    QOR_MODULE_FRAME("check_test");
    const double rate = 0.0;
    checkLine = __LINE__ + 1;
    QOR_CHK(rate == 5.0);
  });
  // Innermost first: the report delivering, then the caller's frame at the check's line.
  ASSERT_GE(frames.size(), 2U);
  EXPECT_EQ(frames[0].first, "reportFailure");
  EXPECT_EQ(frames[1].first, "check_test");
  EXPECT_EQ(frames[1].second, checkLine);
}

}  // namespace
