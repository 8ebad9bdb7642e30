// The test that runs now, as a failure from any thread finds it: its names and what its failures
// have made of its status. The run loop owns it on the test's stack and publishes it in the
// harness state for the test's duration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/detail/section_tracker.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

struct RunningTest {
  std::string_view suiteName;
  std::string_view testName;
  // Under the report lock.
  TestStatus status = TestStatus::OK;
  // A failed check whose report a formatter interrupted by raising; the test's own thread hands
  // it to the capture of that exception.
  std::optional<CheckFailure> interruptedCheck;
  // The path of sections and table rows of the body's current run, and the path at which an
  // exception last started to unwind it, for that exception's report.
  SectionTracker sections;
  std::vector<std::string> unwoundSections;
  // Set by QOR_SKIP; the test ends SKIPPED unless it failed.
  std::optional<std::string> skipReason;
};

// The suite and test constructs keep no frame, so the innermost frame is the caller's and test
// bodies move its line (unless the test runs in a frame of its own, see runTest). Before each
// step of its own the protocol puts back the line of the runSuite call in the caller's frame, so
// a traceback from those steps points there.
class CallerLine {
 public:
  CallerLine() noexcept : frame_(runtime::framePtr), line_(frame_ == nullptr ? 0 : frame_->line) {}
  void mark() const noexcept {
    if (frame_ != nullptr) {
      runtime::markLine(*frame_, line_);
    }
  }

 private:
  runtime::Frame* frame_;
  std::int64_t line_;
};

// Publishes the test for the failures of every thread while it runs.
class RunningTestScope {
 public:
  explicit RunningTestScope(RunningTest& test) noexcept;
  ~RunningTestScope();
  RunningTestScope(const RunningTestScope&) = delete;
  RunningTestScope& operator=(const RunningTestScope&) = delete;
};

}  // namespace qor::harness
