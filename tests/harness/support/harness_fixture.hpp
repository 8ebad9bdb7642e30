// A clean harness for each test: fresh harness state, no command line, program result 0, and
// recording formatters registered on request, all writing to one event log. failuresOf runs code
// as the body of a real test, for checks and failures that must happen while a test runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording_formatter.hpp"

namespace qor::harness::testing_support {

class HarnessFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers a new recording formatter behind the ones already registered.
  std::shared_ptr<RecordingFormatter> addRecorder(std::string label = {});
  // Runs with these filters, as if they stood on the command line.
  static void useFilters(std::vector<std::string> filters);
  // Runs body as the test "fixture::body" (the only test runSuite selects then) and returns the
  // failures it reported, whole. A recorder is registered when none is.
  std::vector<Failure> failuresOf(std::function<void()> body);
  // The same failures as the console's lines, joined with " | ".
  std::vector<std::string> failureLinesOf(std::function<void()> body);

  std::vector<std::string> log;
  std::shared_ptr<RecordingFormatter> recorder;
};

// The failure message of a check in this build: "<file>(<line>, <column>): Check failed: <text>".
std::string checkMessage(const char* file, int line, int column, const std::string& expression);

}  // namespace qor::harness::testing_support
