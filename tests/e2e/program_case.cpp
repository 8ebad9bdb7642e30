// Running a table row and loading its expectations.
#include "program_case.hpp"

#include "golden.hpp"

namespace qor::e2e {

ExpectedRun expectedRunOf(const ProgramCase& c) {
  return {c.outGolden != nullptr ? loadGolden(c.outGolden) : std::string(),
          c.errGolden != nullptr ? loadGolden(c.errGolden) : std::string(), c.end};
}

ChildOutcome runCase(const ProgramCase& c) {
  return runChild({c.program, c.args, c.env, c.stdoutKind, c.interruptWhenReady});
}

}  // namespace qor::e2e
