// The test that runs now, as a failure from any thread finds it: its names, its thread, and
// what its failures have made of its status. The run loop owns it on the test's stack and
// publishes it in the harness state for the test's duration.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/detail/section_tracker.hpp"

namespace qor::harness {

struct RunningTest {
  std::string_view suiteName;
  std::string_view testName;
  std::thread::id thread = std::this_thread::get_id();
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

}  // namespace qor::harness
