// The harness's thread-local state: the registered formatters, the checkpoint lines of the
// failure being reported, the test filters, the abort setting and the running test's status.
// Each thread has its own; only the thread that runs the tests ever touches it.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "qor/harness/output_formatter.hpp"

namespace qor::harness {

struct HarnessState {
  // Every delivery walks these first to last; registered entries are never removed.
  std::vector<std::shared_ptr<OutputFormatter>> formatters;
  // Lines describing the failure being reported, oldest first.
  std::vector<std::string> checkpoints;
  // Command-line filters; an empty set selects every test.
  std::unordered_set<std::string> testsFilters;
  // Set at harness start-up: the first failure report ends the process with status 1.
  bool abortOnError = false;
  // The running test's status; only a failure report changes it, to FAILED.
  TestStatus testStatusIMPL = TestStatus::OK;
};

// This thread's harness state. Tests may assign a fresh HarnessState to start clean.
HarnessState& harnessState() noexcept;

}  // namespace qor::harness
