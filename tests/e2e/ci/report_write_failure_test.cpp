// A report that cannot be written is not a success: whatever standard output is (a full device,
// a pipe nobody reads, no descriptor at all), the program says so in one line on standard error
// and exits with status 1, by its own exit rather than by SIGPIPE. /dev/null is a success.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "golden.hpp"
#include "settings_run.hpp"

namespace qor::e2e {
namespace {

using qor::testing::describeEnd;
using qor::testing::runChild;
using qor::testing::StdoutKind;

std::string lostReportLine(int error) {
  return std::string("Error: cannot write the test report to standard output: ") +
         std::strerror(error) + "\n";
}

struct WriteFailureCase {
  const char* name;
  const char* program;
  Environment env;
  StdoutKind stdoutKind;
  int error;  // 0: the report is written, nothing on standard error
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class ReportWriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(ReportWriteFailure, EndsWithOneLineAndStatusOne) {
  const WriteFailureCase& c = GetParam();
  const qor::testing::ChildOutcome outcome =
      runChild({.program = c.program, .env = c.env, .stdoutKind = c.stdoutKind});
  EXPECT_EQ(outcome.err, c.error == 0 ? std::string() : lostReportLine(c.error));
  EXPECT_EQ(describeEnd(outcome.waitStatus), c.error == 0 ? "exit status 0" : "exit status 1");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ReportWriteFailure,
    ::testing::Values(
        WriteFailureCase{"FullDevice", RealProgram, {}, StdoutKind::DevFull, ENOSPC},
        // Styled output is buffered: the failure surfaces only in the final flush.
        WriteFailureCase{"FullDeviceStyled",
                         RealProgram,
                         {{"QORTEST_COLOR", "always"}},
                         StdoutKind::DevFull,
                         ENOSPC},
        WriteFailureCase{
            "FullDeviceListing", RealProgram, {{"QORTEST_LIST", ""}}, StdoutKind::DevFull, ENOSPC},
        WriteFailureCase{
            "PipeWithoutReader", RealProgram, {}, StdoutKind::PipeWithoutReader, EPIPE},
        WriteFailureCase{"ClosedDescriptor", RealProgram, {}, StdoutKind::Closed, EBADF},
        WriteFailureCase{"DevNull", RealProgram, {}, StdoutKind::DevNull, 0},
        WriteFailureCase{
            "DevNullStyled", RealProgram, {{"QORTEST_COLOR", "always"}}, StdoutKind::DevNull, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed test and a lost report both give status 1; the line still tells the report was lost.
TEST(ReportWriteFailure, FailingRunStillSaysTheReportWasLost) {
  const qor::testing::ChildOutcome outcome =
      runChild({.program = WrongValueProgram, .stdoutKind = StdoutKind::DevFull});
  EXPECT_EQ(outcome.err, lostReportLine(ENOSPC));
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
}

// With descriptor 1 closed, the first file the program opens would become standard output and
// receive the console report: the JUnit file must hold only its XML.
TEST(ReportWriteFailure, ClosedOutputNeverLandsInTheJunitFile) {
  const std::string report = scratchFolder("ClosedOutputNeverLandsInTheJunitFile") + "/report.xml";
  const qor::testing::ChildOutcome outcome = runChild({.program = RealProgram,
                                                       .env = {{"QORTEST_JUNIT_XML", report}},
                                                       .stdoutKind = StdoutKind::Closed});
  EXPECT_EQ(outcome.err, lostReportLine(EBADF));
  std::ifstream file(report);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str().rfind("<?xml", 0), 0U) << content.str();
  EXPECT_EQ(content.str().find("[Suite]"), std::string::npos) << content.str();
}

}  // namespace
}  // namespace qor::e2e
