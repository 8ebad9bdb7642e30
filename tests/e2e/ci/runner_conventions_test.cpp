// The conventions of outside test runners (XML_OUTPUT_FILE, TEST_TOTAL_SHARDS/TEST_SHARD_INDEX
// with TEST_SHARD_STATUS_FILE, TEST_PREMATURE_EXIT_FILE) and where the JUnit file goes: written
// whole or not at all, never half, and a path that cannot be written fails the run.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "golden.hpp"
#include "radar_lock_tests.hpp"
#include "settings_run.hpp"

namespace qor::e2e {
namespace {

using qor::testing::describeEnd;

// Each case starts a test program as a child process with the environment variables an outside
// runner would set, then compares its output, its end and the files it leaves. Cases that write
// files call scratchFolder first; it empties the folder, so a later listing shows just what the
// case's own child runs left there. Expected output comes from golden files or passingReport, and
// system error texts come from strerror, so they follow the C library's wording.
TEST(RunnerConventions, XmlOutputFileUnlessQortestJunitXmlIsSet) {
  const std::string folder = scratchFolder();
  const qor::testing::ChildOutcome runner =
      runWith(RealProgram, {{"XML_OUTPUT_FILE", folder + "/runner.xml"}});
  EXPECT_EQ(runner.out, loadGolden("all_pass.txt"));
  EXPECT_EQ(describeEnd(runner.waitStatus), "exit status 0");
  // Both variables are set here. The folder still holds runner.xml from the first run, so a run
  // that wrote to both paths would show up below as a third entry, ignored.xml.
  runWith(RealProgram, {{"XML_OUTPUT_FILE", folder + "/ignored.xml"},
                        {"QORTEST_JUNIT_XML", folder + "/own.xml"}});
  EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"own.xml", "runner.xml"}));
}

TEST(RunnerConventions, ShardsWithTheStatusFile) {
  const std::string folder = scratchFolder();
  const std::string status = folder + "/shard_status";
  const qor::testing::ChildOutcome outcome = runWith(
      RealProgram,
      {{"TEST_TOTAL_SHARDS", "5"}, {"TEST_SHARD_INDEX", "4"}, {"TEST_SHARD_STATUS_FILE", status}});
  // The shard index counts from 0 and the expected test numbers from 1: index 4 of 5 takes tests 5
  // and 10, and index 6 of 7 takes tests 7 and 14.
  EXPECT_EQ(outcome.out, passingReport({5, 10}));
  EXPECT_TRUE(pathExists(status));
  // The program's own pair wins over the runner's.
  EXPECT_EQ(runWith(RealProgram, {{"TEST_TOTAL_SHARDS", "5"},
                                  {"TEST_SHARD_INDEX", "4"},
                                  {"QORTEST_TOTAL_SHARDS", "7"},
                                  {"QORTEST_SHARD_INDEX", "6"}})
                .out,
            passingReport({7, 14}));
}

TEST(RunnerConventions, PrematureExitFileTellsACrashFromAnEnd) {
  const std::string folder = scratchFolder();
  const std::string marker = folder + "/premature_exit";
  const qor::testing::ChildOutcome failing =
      runWith(WrongValueProgram, {{"TEST_PREMATURE_EXIT_FILE", marker}});
  EXPECT_EQ(describeEnd(failing.waitStatus), "exit status 1");
  // Failed tests are still a normal end, so the marker must be gone. The next run uses the same
  // path, so this check also proves that the marker found at the end was left by the interrupted
  // run.
  EXPECT_FALSE(pathExists(marker));
  const qor::testing::ChildOutcome interrupted =
      qor::testing::runChild({.program = InterruptibleProgram,
                              .env = {{"TEST_PREMATURE_EXIT_FILE", marker}},
                              .interruptWhenReady = true});
  EXPECT_EQ(describeEnd(interrupted.waitStatus), "killed by SIGINT");
  EXPECT_TRUE(pathExists(marker));
}

TEST(RunnerConventions, UncreatableRunnerFileRunsNothing) {
  const qor::testing::ChildOutcome outcome =
      runWith(RealProgram, {{"TEST_SHARD_STATUS_FILE", "/nonexistent-folder/status"}});
  // Empty output shows that the run stopped before its first test. An unwritable JUnit path
  // differs: there the tests run and the failure comes after them.
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, std::string("Error: TEST_SHARD_STATUS_FILE=\"/nonexistent-folder/status\" "
                                     "cannot be created: ") +
                             std::strerror(ENOENT) + "\n");
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
}

TEST(JunitFile, UnwritablePathRunsTheTestsThenFails) {
  const qor::testing::ChildOutcome outcome =
      runWith(RealProgram, {{"QORTEST_JUNIT_XML", "/nonexistent-folder/report.xml"}});
  // The full passing report is printed, so the exit status of 1 comes from the unwritten file
  // alone.
  EXPECT_EQ(outcome.out, loadGolden("all_pass.txt"));
  EXPECT_EQ(
      outcome.err,
      std::string("Error: cannot write the JUnit XML report \"/nonexistent-folder/report.xml\": ") +
          std::strerror(ENOENT) + "\n");
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
}

TEST(JunitFile, ReplacesAnOlderReportWholeAndLeavesNoTemporaryFile) {
  const std::string folder = scratchFolder();
  const std::string report = folder + "/report.xml";
  // This run is here to put an older report at the path for the second run to replace.
  runWith(WrongValueProgram, {{"QORTEST_JUNIT_XML", report}});
  const qor::testing::ChildOutcome second =
      runWith(RealProgram, {{"QORTEST_JUNIT_XML", report}}, {"init*"});
  EXPECT_EQ(describeEnd(second.waitStatus), "exit status 0");
  // A temporary file left by either run would be a second entry.
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"report.xml"});
}

}  // namespace
}  // namespace qor::e2e
