// The runtime checks: each failing check raises its defect type with its exact message, the
// message costs one allocation of exactly its length, and the trace ends with the caller then
// sysFatal, or with an assertion's three frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qor/runtime/defects.hpp"
#include "qor/runtime/detail/defect_messages.hpp"
#include "qor/runtime/detail/exact_text.hpp"
#include "qor/runtime/detail/sys_fatal.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/loop_guards.hpp"

namespace qor::runtime {
namespace {

// What a raise left in the exception, copied out of the handler.
struct Raised {
  // Owned strings, so they outlive the exception and compare by content.
  std::string name;
  std::string message;
  std::vector<std::string> frames;  // procedure names, outermost first
};

// Runs body and flattens the defect it raises. Only types derived from Defect are handled;
// anything else travels on to the test framework. If body returns normally, the failure is
// recorded here and an empty Raised comes back, so callers must check the number of frames before
// they index into them.
Raised capture(const std::function<void()>& body) {
  try {
    body();
  } catch (const Defect& e) {
    Raised raised{e.name, e.message, {}};
    for (const TraceEntry& entry : e.trace) {
      // Needs a non-null procname. The entries that bracket a reraise block have none, so body
      // should raise a fresh defect and not one that was raised before.
      raised.frames.emplace_back(entry.procname);
    }
    return raised;
  }
  ADD_FAILURE() << "no defect was raised";
  return {};
}

// Shared by the cases below, which only read them. The valid indices of three are 0 to 2, and
// those of four are 0 to 3.
std::vector<int> three = {1, 2, 3};
std::vector<int> none;
std::string four = "abcd";

// One failing check. label becomes the suffix of the test's name, so it must be unique within the
// suite and hold only letters and digits. check is a callable, so the failing call runs inside the
// test body and not while the suite is being registered.
struct DefectCase {
  const char* label;
  std::function<void()> check;
  const char* name;
  const char* message;
};

class DefectTest : public ::testing::TestWithParam<DefectCase> {};

// Both texts are compared whole, so a changed space or digit in a message fails the case.
TEST_P(DefectTest, RaisesItsTypeWithItsMessage) {
  const Raised raised = capture(GetParam().check);
  EXPECT_EQ(raised.name, GetParam().name);
  EXPECT_EQ(raised.message, GetParam().message);
}

// The bounds of a view are inclusive: for length 4 the last valid index is 3, so 0..4 is one too
// far. MulOverflow multiplies INT64_MAX / 2 + 1, which is 2^62, by 2; the product 2^63 is one more
// than INT64_MAX. The two assertion cases join QOR_RUNTIME_SOURCE_DIR to the neighbouring
// literals, so it has to expand to a string literal, and they pin the line and column printed in
// the message.
INSTANTIATE_TEST_SUITE_P(
    Checks, DefectTest,
    ::testing::Values(
        DefectCase{"IndexPastTheEnd", [] { checkedAt(three, 5); }, "IndexDefect",
                   "index 5 not in 0 .. 2"},
        DefectCase{"NegativeIndex", [] { checkedAt(three, -1); }, "IndexDefect",
                   "index -1 not in 0 .. 2"},
        DefectCase{"IndexIntoEmpty", [] { checkedAt(none, 0); }, "IndexDefect",
                   "index out of bounds, the container is empty"},
        DefectCase{"ViewPastTheEnd",
                   [] { checkView(0, 4, static_cast<std::int64_t>(four.size())); }, "IndexDefect",
                   "index out of bounds: 0..4 notin 0..3"},
        DefectCase{"ViewBeforeTheStart", [] { checkView(-2, 1, 4); }, "IndexDefect",
                   "index out of bounds: -2..1 notin 0..3"},
        DefectCase{"NegativeLength", [] { toLength(-1); }, "RangeDefect",
                   "value out of range: -1 notin 0 .. 9223372036854775807"},
        DefectCase{"CharAbove255", [] { toChar(256); }, "RangeDefect",
                   "value out of range: 256 notin 0 .. 255"},
        DefectCase{"CharBelowZero", [] { toChar(-1); }, "RangeDefect",
                   "value out of range: -1 notin 0 .. 255"},
        DefectCase{"RangeWithoutValue", [] { raiseRangeErrorNoArgs(); }, "RangeDefect",
                   "value out of range"},
        DefectCase{"AddOverflow", [] { addChecked(INT64_MAX, 1); }, "OverflowDefect",
                   "over- or underflow"},
        DefectCase{"SubUnderflow", [] { subChecked(INT64_MIN, 1); }, "OverflowDefect",
                   "over- or underflow"},
        DefectCase{"MulOverflow", [] { mulChecked(INT64_MAX / 2 + 1, 2); }, "OverflowDefect",
                   "over- or underflow"},
        DefectCase{"NilDispatch", [] { chckNilDisp(nullptr); }, "NilAccessDefect",
                   "cannot dispatch; dispatcher is nil"},
        DefectCase{"ObjectConversion", [] { raiseObjectConversionError(); },
                   "ObjectConversionDefect", "invalid object conversion"},
        DefectCase{"SeqLengthChanged", [] { assertSeqLengthUnchanged(2, 3); }, "AssertionDefect",
                   QOR_RUNTIME_SOURCE_DIR "/loop_guards.cpp(254, 11) `len(a) == L` the length "
                                          "of the seq changed while iterating over it"},
        DefectCase{"SetLengthChanged", [] { assertSetLengthUnchanged(5, 4); }, "AssertionDefect",
                   QOR_RUNTIME_SOURCE_DIR "/loop_guards.cpp(272, 13) `len(s) == length` the "
                                          "length of the HashSet changed while iterating over "
                                          "it"}),
    [](const ::testing::TestParamInfo<DefectCase>& info) { return info.param.label; });

// One check that must not raise. Results are widened to int64_t so that characters, lengths and
// sums fit one table.
struct PassCase {
  const char* label;
  std::function<std::int64_t()> check;
  std::int64_t expected;
};

class PassingCheckTest : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassingCheckTest, GivesTheValue) { EXPECT_EQ(GetParam().check(), GetParam().expected); }

// These sit on the last permitted value, next to the failing cases above: INT64_MIN / 2 times 2 is
// exactly INT64_MIN and still fits. checkView is used for its effect alone, so the comma
// expression supplies a 1 that is reached only if nothing was raised. The view 0..-1 is how an
// empty range over length 0 is written. Char255 goes through unsigned char because a signed char
// would turn 255 into -1.
INSTANTIATE_TEST_SUITE_P(
    Checks, PassingCheckTest,
    ::testing::Values(
        PassCase{"LastIndex", [] { return std::int64_t{checkedAt(three, 2)}; }, 3},
        PassCase{"EmptyViewOfEmpty", [] { return checkView(0, -1, 0), std::int64_t{1}; }, 1},
        PassCase{"WholeView", [] { return checkView(0, 3, 4), std::int64_t{1}; }, 1},
        PassCase{"LargestLength", [] { return static_cast<std::int64_t>(toLength(INT64_MAX)); },
                 INT64_MAX},
        PassCase{"Char255", [] { return std::int64_t{static_cast<unsigned char>(toChar(255))}; },
                 255},
        PassCase{"AddToTheTop", [] { return addChecked(INT64_MAX - 1, 1); }, INT64_MAX},
        PassCase{"SubToTheBottom", [] { return subChecked(INT64_MIN + 1, 1); }, INT64_MIN},
        PassCase{"MulToTheBottom", [] { return mulChecked(INT64_MIN / 2, 2); }, INT64_MIN}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return info.param.label; });

// The counterpart of NilDispatch: any non-null address will do, since the call is expected only to
// return.
TEST(Defects, ChckNilDispPassesAReference) {
  const int object = 0;
  EXPECT_NO_THROW(chckNilDisp(&object));
}

// Messages longer than the small-string buffer are on the heap; constructing them with
// exactly their length shows as capacity == size (reserve would round 16..29 up to 30).
TEST(DefectMessages, AreAllocatedWithTheirExactLength) {
  // The second argument of indexErrorMessage is the highest valid index and not the length: 5 and
  // 2 describe index 5 into three elements.
  const std::vector<std::string> messages = {
      indexErrorMessage(5, 2),
      indexErrorMessage(0, -1),
      indexErrorMessage(INT64_MIN, INT64_MAX),
      viewErrorMessage(0, 4, 4),
      rangeErrorMessage(-1, 0, INT64_MAX),
      rangeErrorMessage(256, 0, 255),
      assertionMessage("f.cpp", "(1, 2)", "c", "e"),
  };
  for (const std::string& message : messages) {
    EXPECT_EQ(message.capacity(), message.size()) << message;
  }
  // The widest numbers possible, 19 digits each and one sign. INT64_MIN is the delicate one,
  // because its magnitude does not fit in an int64_t.
  EXPECT_EQ(indexErrorMessage(INT64_MIN, INT64_MAX),
            "index -9223372036854775808 not in 0 .. 9223372036854775807");
}

// A named function and not a lambda, because QOR_FRAME records the function's name and the trace
// test looks for it. Index 3 is the first one past the end of three.
void readPastTheEnd() {
  QOR_FRAME();
  QOR_AT(checkedAt(three, 3));
}

TEST(DefectTraces, IndexDefectEndsWithTheCallerThenSysFatal) {
  const Raised raised = capture(readPastTheEnd);
  // Stops the test before end() - 2 could step in front of begin(), as it would for the empty
  // result of a body that raised nothing.
  ASSERT_GE(raised.frames.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(raised.frames.end() - 2, raised.frames.end()),
            (std::vector<std::string>{"readPastTheEnd", "sysFatal"}));
}

TEST(DefectTraces, AssertionEndsWithItsThreeFrames) {
  // The lambda links no frame, so the names expected at the end come from the raising functions
  // themselves.
  const Raised raised = capture([] { failedAssertImpl("guard text"); });
  EXPECT_EQ(raised.message, "guard text");
  ASSERT_GE(raised.frames.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(raised.frames.end() - 3, raised.frames.end()),
            (std::vector<std::string>{"failedAssertImpl", "raiseAssert", "sysFatal"}));
}

// Compares the whole list and not just its end, so a frame linked by assertSeqLengthUnchanged
// would show up as an extra first entry. This also relies on no frame being linked around the test
// body.
TEST(DefectTraces, LoopGuardAddsNoFrameOfItsOwn) {
  const Raised raised = capture([] { assertSeqLengthUnchanged(1, 2); });
  EXPECT_EQ(raised.frames,
            (std::vector<std::string>{"failedAssertImpl", "raiseAssert", "sysFatal"}));
}

}  // namespace
}  // namespace qor::runtime
