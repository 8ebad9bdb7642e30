// Running a table row and loading its expectations.
#include "program_case.hpp"

#include "golden.hpp"

namespace qor::e2e {

// Runs a table row's program and compares its streams and ending with what the row expects, where
// a stream without a golden file must be empty.
ExpectedRun expectedRunOf(const ProgramCase& c) {
  return {c.outGolden != nullptr ? loadGolden(c.outGolden) : std::string(),
          c.errGolden != nullptr ? loadGolden(c.errGolden) : std::string(), c.end};
}

ChildOutcome runCase(const ProgramCase& c) {
  return runChild({c.program, c.args, c.env, c.stdoutKind, c.interruptWhenReady});
}

::testing::AssertionResult matchesGoldens(const ProgramCase& c) {
  const ChildOutcome actual = runCase(c);
  // Refreshing comes before expectedRunOf loads the files, so the comparison below already sees
  // the rewritten texts.
  if (refreshingGoldens()) {
    if (c.outGolden != nullptr) {
      refreshGolden(c.outGolden, actual.out);
    }
    if (c.errGolden != nullptr) {
      refreshGolden(c.errGolden, actual.err);
    }
  }
  return sameRun(c.name, expectedRunOf(c), actual);
}

}  // namespace qor::e2e
