// The provided main of qor::harness_main: runs every registered suite under a module frame
// named after the test program, with the start-up order, settings, filters, report and exit
// status of any test program; a suite that the selection left empty is not announced. Its
// command line takes flags for the settings beside the filters (--help lists them), and each
// run's report ends with the closing summary unless a setting turns it off.
#include <unistd.h>

#include <cstring>
#include <string>

#include "qor/harness/run/detail/failed_tests.hpp"
#include "qor/harness/run/run_protocol.hpp"
#include "qor/harness/run/test_program.hpp"
#include "qor/runtime/frames.hpp"

namespace {

// The program's name as tracebacks show it: its file name without the directory.
const char* testProgramName = "test_program";

void testProgramModule() {
  QOR_MODULE_FRAME(testProgramName);
  QOR_AT(qor::harness::runAllSuites(qor::harness::UnselectedSuites::Silent));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') {
    const char* slash = std::strrchr(argv[0], '/');
    testProgramName = slash == nullptr ? argv[0] : slash + 1;
  }
  // The program's failed tests are kept under its own path, so that two programs never mix them.
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  qor::harness::keepFailedTestsOf(length > 0 ? std::string(self, static_cast<std::size_t>(length))
                                  : argc > 0 && argv[0] != nullptr ? std::string(argv[0])
                                                                   : std::string(testProgramName));
  return qor::harness::runTestProgram(argc, argv, testProgramModule,
                                      qor::harness::CommandLineStyle::Flags);
}
