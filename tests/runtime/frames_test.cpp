// The frame stack: a guard links its frame with the right depth, QOR_AT marks the pending
// line, the frame goes away on every exit, an exception's included, and debug builds stop a
// pop of a frame by any procedure but its pusher.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "qor/runtime/frames.hpp"
#include "tests/runtime/frame_chain.hpp"

namespace qor::runtime {
namespace {

// A copy of what the innermost frame held; the frame itself is gone once its procedure returns.
struct Seen {
  const Frame* previous = nullptr;
  std::string procname;
  std::string filename;
  std::int64_t line = -1;
  std::int16_t calldepth = -1;
  std::int64_t callerLine = -1;  // the caller's line while this frame is innermost
};

Seen innermost() {
  const Frame* caller = framePtr->previous;
  return Seen{caller,         framePtr->procname,  framePtr->filename,
              framePtr->line, framePtr->calldepth, caller == nullptr ? -1 : caller->line};
}

Seen insideCallee() {
  QOR_FRAME();
  return innermost();
}

int markedLine = 0;

Seen callerAfterMark() {
  QOR_FRAME();
  markedLine = __LINE__ + 1;
  const Seen callee = QOR_AT(insideCallee());
  return callee;
}

// Runs under its caller's frame, as test bodies do: QOR_AT marks the innermost frame.
Seen markedWithoutOwnFrame() {
  markedLine = __LINE__ + 1;
  const Seen callee = QOR_AT(insideCallee());
  return callee;
}

void raisesInside() {
  QOR_FRAME();
  throw std::runtime_error("leaving");
}

TEST(Frames, GuardLinksAFrameNamedAfterTheFunction) {
  const testing::FrameChain outer(2);
  const Frame* const before = framePtr;
  const Seen seen = insideCallee();
  EXPECT_EQ(seen.procname, "insideCallee");
  EXPECT_EQ(seen.calldepth, 2);
  EXPECT_EQ(seen.line, 0);
  EXPECT_EQ(seen.previous, before);
  EXPECT_EQ(seen.filename, __FILE__);
  EXPECT_EQ(framePtr, before);
}

TEST(Frames, OutermostFrameHasDepthZero) {
  const testing::FrameChain none(0);
  EXPECT_EQ(insideCallee().calldepth, 0);
  EXPECT_EQ(framePtr, nullptr);
}

TEST(Frames, AtMarksTheLineOfThePendingCall) {
  const Seen callee = callerAfterMark();
  EXPECT_EQ(callee.procname, "insideCallee");
  EXPECT_EQ(callee.callerLine, markedLine);
}

TEST(Frames, AtWithoutAFrameOfItsOwnMarksTheInnermostFrame) {
  const testing::FrameChain outer(1);
  const Seen callee = markedWithoutOwnFrame();
  EXPECT_EQ(callee.callerLine, markedLine);
  EXPECT_EQ(callee.previous, framePtr);
}

TEST(Frames, ExceptionUnlinksTheFrame) {
  const testing::FrameChain outer(1);
  const Frame* const before = framePtr;
  EXPECT_THROW(raisesInside(), std::runtime_error);
  EXPECT_EQ(framePtr, before);
}

#ifndef NDEBUG
// A procedure that links a frame and returns without popping it, so its caller's guard finds
// another procedure's frame innermost when it pops.
void leavesItsFrameLinked() {
  static Frame stray{nullptr, "stray", 0, "stray.cpp", 0};
  pushFrame(stray);
}

void callsOneThatLeavesItsFrame() {
  QOR_FRAME();
  leavesItsFrameLinked();
}

TEST(FramesDeathTest, DebugBuildsAssertAFrameIsPoppedByItsPusher) {
  EXPECT_DEATH(callsOneThatLeavesItsFrame(), "popped by the procedure that pushed it");
}
#endif

TEST(Frames, ModuleFrameTakesTheGivenName) {
  const testing::FrameChain none(0);
  QOR_MODULE_FRAME("test_module");
  EXPECT_STREQ(framePtr->procname, "test_module");
}

}  // namespace
}  // namespace qor::runtime
