// Sections and tables in a real run of a test: the paths its body takes, the failures it reports
// and how the test ends.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "qor/harness/unittest.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::TestStatus;
using qor::harness::testing_support::HarnessFixture;

// What the runs of the body at hand entered: one entry per run, the names it noted joined by "/".
std::vector<std::string> sectionRuns;
// Runs of the body so far, for bodies that change their course from one run to the next.
int sectionBodyRuns = 0;

void startSectionRun() {
  sectionRuns.emplace_back();
  ++sectionBodyRuns;
}

void noteEntered(const std::string& name) {
  std::string& run = sectionRuns.back();
  run += (run.empty() ? "" : "/") + name;
}

// Two sections of one name from one use of a macro: one line, two places.
#define TWIN_SECTIONS()                              \
  QOR_SECTION("twin") { noteEntered("first twin"); } \
  QOR_SECTION("twin") { noteEntered("second twin"); }

struct SectionCase {
  const char* name;
  void (*body)();
  std::vector<std::string> runs;
  // The section path of each failure, joined by " / ".
  std::vector<std::string> failures;
  TestStatus status;
};

// Sections are told apart by name and place.
const std::vector<SectionCase>& placeCases() {
  static const std::vector<SectionCase> cases = {
      {"sections of one name at two places both run",
       [] {
         QOR_SECTION("twin") { noteEntered("first twin"); }
         QOR_SECTION("twin") {
           noteEntered("second twin");
           QOR_CHK(sectionBodyRuns == 0);
         }
       },
       {"first twin", "second twin"},
       {"twin"},
       TestStatus::FAILED},
      {"sections of one name on one line both run",
       [] { TWIN_SECTIONS() },
       {"first twin", "second twin"},
       {},
       TestStatus::OK},
  };
  return cases;
}

class SectionsTest : public HarnessFixture {
 protected:
  // Runs each case's body as a test and compares its runs, failures and status.
  void expectCases(const std::vector<SectionCase>& cases);
};

void SectionsTest::expectCases(const std::vector<SectionCase>& cases) {
  for (const SectionCase& sectionCase : cases) {
    SCOPED_TRACE(sectionCase.name);
    sectionRuns.clear();
    sectionBodyRuns = 0;
    std::vector<std::string> failures;
    for (const auto& failure : failuresOf([&] {
           startSectionRun();
           sectionCase.body();
         })) {
      std::string path;
      for (const std::string& section : failure.sections) {
        path += (path.empty() ? "" : " / ") + section;
      }
      failures.push_back(path);
    }
    EXPECT_EQ(sectionRuns, sectionCase.runs);
    EXPECT_EQ(failures, sectionCase.failures);
    ASSERT_FALSE(recorder->results.empty());
    EXPECT_EQ(recorder->results.back().status, sectionCase.status);
  }
}

TEST_F(SectionsTest, SectionsOfOneNameAtTwoPlacesAreTwo) { expectCases(placeCases()); }

}  // namespace
