// Compares a finished child with what it should have left: standard output and standard error
// byte for byte, and how it ended. A mismatch says where the texts part and saves the actual
// texts in golden notation under the build's actual/ folder for review.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/child_process.hpp"

namespace qor::e2e {

// The shared runner, named unqualified throughout the e2e tests.
using qor::testing::ChildOutcome;
using qor::testing::runChild;
using qor::testing::StdoutKind;

struct ExpectedRun {
  std::string out;
  std::string err;
  std::string end;  // as describeEnd tells it: "exit status 0", "killed by SIGINT"
};

::testing::AssertionResult sameRun(std::string_view caseName, const ExpectedRun& expected,
                                   const ChildOutcome& actual);

}  // namespace qor::e2e
