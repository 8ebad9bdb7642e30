// runTestProgram: the program entry's work. Keeps no frame; the body keeps its module's.
#include "qor/harness/run/test_program.hpp"

#include "qor/harness/report/detail/report_stream.hpp"
#include "qor/harness/run/detail/program_end.hpp"
#include "qor/harness/run/detail/startup.hpp"
#include "qor/harness/run/initialization.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/program.hpp"

namespace qor::harness {

int runTestProgram(int argc, char** argv, void (*body)(), CommandLineStyle style) {
  guardStandardOutput();
  runtime::storeCommandLine(argc, argv);
  readCommandLineAs(style);
  runtime::runModuleStep(runtime::initRuntime);
  runtime::runModuleStep(initHarness);
  runtime::runModuleStep(body);
  return endTestProgram(static_cast<int>(runtime::programResult()));
}

}  // namespace qor::harness
