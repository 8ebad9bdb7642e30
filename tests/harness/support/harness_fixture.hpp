// A clean harness for each test: fresh thread-local state, no command line, program result 0,
// and recording formatters registered on request, all writing to one event log.
#pragma once

#include <gtest/gtest.h>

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

  std::vector<std::string> log;
};

// The failure message of a check in this build: "<file>(<line>, <column>): Check failed: <text>".
std::string checkMessage(const char* file, int line, int column, const std::string& expression);

}  // namespace qor::harness::testing_support
