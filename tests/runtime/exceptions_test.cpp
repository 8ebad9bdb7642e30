// The raise and the handled exception: what a raise records, how a raise in a handler links
// the exception it replaces, and what the reports of an unhandled exception say.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/trace_text.hpp"
#include "tests/runtime/frame_chain.hpp"

namespace qor::runtime {
namespace {

using testing::FrameChain;

// Set while the raiser runs, so a test may read it only after the raise has happened.
int raiseLine = 0;

void raiseValueError(std::string message) {
  QOR_FRAME();
  // Must stay directly above the QOR_AT line, with nothing in between: __LINE__ + 1 is meant to be
  // the line that the frame is marked with.
  raiseLine = __LINE__ + 1;
  QOR_AT(raiseExceptionEx(ValueError(std::move(message)), "ValueError"));
}

int callLine = 0;

void callRaiser() {
  QOR_FRAME();
  // Bound to the next line in the same way as raiseLine.
  callLine = __LINE__ + 1;
  QOR_AT(raiseValueError("bogus"));
}

// Returns a copy of the exception, so its trace and message can be examined after the handler has
// ended and the frames are unlinked. Other exception types pass through to the test framework.
template <class Body>
ValueError caught(Body body) {
  try {
    body();
  } catch (const ValueError& e) {
    return e;
  }
  ADD_FAILURE() << "nothing was raised";
  return ValueError{};
}

std::vector<std::string> names(const std::vector<TraceEntry>& trace) {
  std::vector<std::string> result;
  for (const TraceEntry& entry : trace) {
    // The entries that open and close a reraise block have a null procname, which cannot be turned
    // into a string.
    result.emplace_back(entry.procname == nullptr ? "<marker>" : entry.procname);
  }
  return result;
}

TEST(Raise, RecordsTheWholeStackOutermostFirst) {
  // Puts f0 and f1 under the two real frames. caught links no frame, so the trace has exactly four
  // entries.
  const FrameChain chain(2);
  const ValueError e = caught(callRaiser);
  EXPECT_STREQ(e.name, "ValueError");
  EXPECT_EQ(e.message, "bogus");
  // An assertion and not an expectation, since the lines below index entries 2 and 3.
  ASSERT_EQ(names(e.trace),
            (std::vector<std::string>{"f0", "f1", "callRaiser", "raiseValueError"}));
  EXPECT_EQ(e.trace[2].line, callLine);
  EXPECT_EQ(e.trace[3].line, raiseLine);
  EXPECT_STREQ(e.trace[3].filename, __FILE__);
  // No exception was being handled at the time of the raise, so there is nothing to link.
  EXPECT_FALSE(e.up);
}

TEST(Raise, KeepsANameSetByTheRaiser) {
  ValueError named("m");
  named.name = "CustomName";
  const ValueError e = caught([&] { raiseExceptionEx(named, "ValueError"); });
  EXPECT_STREQ(e.name, "CustomName");
}

TEST(Raise, WithNoFrameRecordsNothing) {
  // An empty chain sets framePtr to null until the end of the test, whatever was linked before.
  const FrameChain none(0);
  const ValueError e = caught([] { raiseExceptionEx(ValueError("m"), "ValueError"); });
  EXPECT_TRUE(e.trace.empty());
}

TEST(Raise, AgainAppendsAReraiseBlock) {
  const FrameChain chain(1);
  ValueError first = caught(callRaiser);
  // callRaiser and raiseValueError have returned by now, so the second raise sees f0 alone. The
  // result is the three old entries, a start marker at index 3, f0, and an end marker at index 5.
  // The markers carry their kind in the line field.
  const ValueError again = caught([&] { raiseExceptionEx(first, "ValueError"); });
  EXPECT_EQ(names(again.trace), (std::vector<std::string>{"f0", "callRaiser", "raiseValueError",
                                                          "<marker>", "f0", "<marker>"}));
  EXPECT_EQ(again.trace[3].line, ReraiseBlockStart);
  EXPECT_EQ(again.trace[5].line, ReraiseBlockEnd);
}

TEST(Raise, ReraiseInAHandlerRethrowsTheSameObjectWithABlock) {
  const FrameChain chain(1);
  const ValueError* original = nullptr;
  const ValueError e = caught([&] {
    try {
      callRaiser();
    } catch (ValueError& handled) {
      original = &handled;
      // Raised from inside the handler, where the frames of callRaiser are already gone, so the
      // block again holds only f0.
      reraise(handled);
    }
  });
  EXPECT_EQ(names(e.trace), (std::vector<std::string>{"f0", "callRaiser", "raiseValueError",
                                                      "<marker>", "f0", "<marker>"}));
  EXPECT_NE(original, nullptr);
}

TEST(Raise, InAHandlerLinksTheHandledExceptionAsUp) {
  const ValueError e = caught([] {
    try {
      throw std::runtime_error("first");
    } catch (...) {
      raiseValueError("second");
    }
  });
  // Rethrowing a null exception_ptr is undefined, so the test must stop here if no link was made.
  ASSERT_TRUE(e.up);
  try {
    // Rethrowing is the way to see what an exception_ptr holds; a different type would escape the
    // handler below and fail the test.
    std::rethrow_exception(e.up);
  } catch (const std::runtime_error& up) {
    EXPECT_STREQ(up.what(), "first");
  }
}

TEST(CurrentException, NothingHandledGivesNullAndEmptyMessage) {
  EXPECT_EQ(getCurrentException(), nullptr);
  EXPECT_EQ(getCurrentExceptionMsg(), "");
}

TEST(CurrentException, OwnExceptionIsTheHandledObject) {
  try {
    raiseValueError("handled");
  } catch (const ValueError& e) {
    // Comparing addresses works because the handler catches by reference; catching by value would
    // give e an address of its own.
    EXPECT_EQ(getCurrentException(), &e);
    EXPECT_EQ(getCurrentExceptionMsg(), "handled");
  }
}

TEST(CurrentException, ForeignExceptionShowsItsWhat) {
  try {
    throw std::runtime_error("from elsewhere");
  } catch (...) {
    EXPECT_EQ(getCurrentException(), nullptr);
    EXPECT_EQ(getCurrentExceptionMsg(), "from elsewhere");
  }
  try {
    // An int has no what(), so the message is empty although an exception is being handled.
    throw 42;
  } catch (...) {
    EXPECT_EQ(getCurrentExceptionMsg(), "");
  }
}

TEST(UnhandledReport, RecordedTraceThenTheErrorLine) {
  const FrameChain chain(1);
  const ValueError e = caught(callRaiser);
  const std::string file = __FILE__;  // longer than 25: one space before each name
  // A recorded trace is printed without the "Traceback" heading. The location chain.cpp(1) has 12
  // characters and is padded with 13 spaces to column 25.
  EXPECT_EQ(unhandledReportText(e),
            "chain.cpp(1)             f0\n" +                                     //
                file + "(" + std::to_string(callLine) + ") callRaiser\n" +        //
                file + "(" + std::to_string(raiseLine) + ") raiseValueError\n" +  //
                "Error: unhandled exception: bogus [ValueError]\n");
}

TEST(UnhandledReport, EmptyMessageLeavesTwoSpacesBeforeTheBracket) {
  const FrameChain none(0);
  const ValueError e = caught([] { raiseExceptionEx(ValueError(""), "ValueError"); });
  EXPECT_EQ(unhandledReportText(e),
            "No stack traceback available\nError: unhandled exception:  [ValueError]\n");
}

TEST(UnhandledReport, EmptyTraceShowsTheCurrentStack) {
  ValueError unraised("never raised");
  unraised.name = "ValueError";
  // Installed before the report is made, because the report walks the live stack when the
  // exception has no trace of its own.
  const FrameChain chain(1);
  EXPECT_EQ(unhandledReportText(unraised),
            "Traceback (most recent call last)\n"
            "chain.cpp(1)             f0\n"
            "Error: unhandled exception: never raised [ValueError]\n");
}

TEST(UnhandledReport, ForeignExceptionIsNamedAsSuch) {
  const FrameChain none(0);
  EXPECT_EQ(foreignReportText("what()"),
            "No stack traceback available\n"
            "Error: unhandled exception: what() [<foreign exception>]\n");
}

}  // namespace
}  // namespace qor::runtime
