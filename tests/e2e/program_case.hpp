// One whole-process case as a table row: which program runs how, and the golden files that hold
// what it must leave on standard output and standard error.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "run_expectation.hpp"
#include "tests/support/child_process.hpp"

namespace qor::e2e {

struct ProgramCase {
  const char* name;  // the GoogleTest name of the case and the stem of its saved actual texts
  const char* program;
  std::vector<std::string> args = {};
  std::vector<std::pair<std::string, std::string>> env = {};
  StdoutKind stdoutKind = StdoutKind::Pipe;
  const char* outGolden = nullptr;  // golden file name, or nullptr when nothing may be written
  const char* errGolden = nullptr;  // likewise
  const char* end = nullptr;        // how the run must end, e.g. "exit status 1"
  bool interruptWhenReady = false;
};

ExpectedRun expectedRunOf(const ProgramCase& c);
ChildOutcome runCase(const ProgramCase& c);
// Runs the case and compares what it left with its golden files, refreshing them first when
// golden files are being refreshed.
::testing::AssertionResult matchesGoldens(const ProgramCase& c);

inline void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

// Names a parameterised case after its table row.
struct ProgramCaseName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return info.param.name;
  }
};

}  // namespace qor::e2e
