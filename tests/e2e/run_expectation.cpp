// The whole-run comparison and the saving of actual texts next to the build.
#include "run_expectation.hpp"

#include <filesystem>
#include <fstream>

#include "build_paths.hpp"
#include "golden.hpp"
#include "text_difference.hpp"

namespace qor::e2e {
namespace {

// Compares both output streams and the ending of a finished child with the expected ones,
// gathering the mismatches in one report so that a single failure shows them all. A stream that
// differs also has its whole actual text saved, and the report names that file. A report still
// empty at the end means success.
std::string saveActual(std::string_view caseName, std::string_view stream,
                       const std::string& text) {
  std::filesystem::create_directories(ActualDir);
  // Case "FailingDefault" and stream "stdout" give FailingDefault.stdout.txt; a later mismatch of
  // the same pair replaces the file.
  const std::string path =
      std::string(ActualDir) + "/" + std::string(caseName) + "." + std::string(stream) + ".txt";
  std::ofstream(path, std::ios::binary) << toGoldenNotation(text);
  return path;
}

void compareStream(std::string& report, std::string_view caseName, std::string_view stream,
                   const std::string& expected, const std::string& actual) {
  const std::string difference = describeDifference(expected, actual);
  // Empty means equal up to the wildcards, so a matching run saves nothing.
  if (!difference.empty()) {
    report += std::string(stream) + " differs: " + difference +
              "  whole actual text: " + saveActual(caseName, stream, actual) + "\n";
  }
}

}  // namespace

::testing::AssertionResult sameRun(std::string_view caseName, const ExpectedRun& expected,
                                   const ChildOutcome& actual) {
  std::string report;
  compareStream(report, caseName, "stdout", expected.out, actual.out);
  compareStream(report, caseName, "stderr", expected.err, actual.err);
  const std::string end = qor::testing::describeEnd(actual.waitStatus);
  if (expected.end != end) {
    report += "end differs: expected " + expected.end + ", got " + end + "\n";
  }
  if (report.empty()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << caseName << ":\n" << report;
}

}  // namespace qor::e2e
