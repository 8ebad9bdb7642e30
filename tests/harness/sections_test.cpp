// Sections and tables in a real run of a test: the paths its body takes, the failures it reports
// and how the test ends.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/report/detail/section_path.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/section_choice.hpp"
#include "qor/harness/unittest.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::Settings;
using qor::harness::TestStatus;
using qor::harness::testing_support::HarnessFixture;

// What the runs of the body at hand entered: one entry per run, the names it noted joined by "/".
std::vector<std::string> sectionRuns;
// Runs of the body so far, for bodies that change their course from one run to the next.
int sectionBodyRuns = 0;

// Both helpers call this first in the test's lambda, ahead of the case's body. A run that enters
// nothing or throws at once therefore still leaves an entry, the empty string, and a body sees a
// count of 1 in its first run, 2 in its second.
void startSectionRun() {
  sectionRuns.emplace_back();
  ++sectionBodyRuns;
}

// Appends to the entry of the run in progress, so startSectionRun must have been called first:
// back() on an empty vector is undefined. Noting "a" and then "x" in one run gives "a/x".
void noteEntered(const std::string& name) {
  std::string& run = sectionRuns.back();
  run += (run.empty() ? "" : "/") + name;
}

// Two sections of one name from one use of a macro: one line, two places.
#define TWIN_SECTIONS()                              \
  QOR_SECTION("twin") { noteEntered("first twin"); } \
  QOR_SECTION("twin") { noteEntered("second twin"); }

// True in every run of a body, as the count is raised to at least 1 before the body starts. A
// throw put behind this call is conditional in form, which keeps the sections written after it
// from being plainly unreachable code.
bool always() { return sectionBodyRuns > 0; }

// One body and what all its runs together must give. The body is a plain function pointer, so its
// lambda can capture nothing and shares state with the test through sectionRuns and
// sectionBodyRuns.
struct SectionCase {
  const char* name;
  void (*body)();
  std::vector<std::string> runs;
  // The section path of each failure, joined by " / ".
  std::vector<std::string> failures;
  // Compared with the last result recorded, once all the runs of the body are over.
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
           // The count is at least 1 here, so this check fails whenever it is reached. The name is
           // noted before it, and the second section is entered in the second run alone, which
           // gives one failure under "twin".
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

// A path that ends early, and the body that fails outside any section.
const std::vector<SectionCase>& failedPathCases() {
  static const std::vector<SectionCase> cases = {
      {"a failed QOR_REQUIRE ends its path, not its siblings",
       [] {
         QOR_SECTION("a") {
           noteEntered("a");
           // Fails in the first run, where the count is already 1, so the note after it never
           // joins the entry and the run reads "a". The next two runs pass this section by and
           // take "b" and "c".
           QOR_REQUIRE(sectionBodyRuns == 0);
           noteEntered("after the require");
         }
         QOR_SECTION("b") { noteEntered("b"); }
         QOR_SECTION("c") { noteEntered("c"); }
       },
       {"a", "b", "c"},
       {"a"},
       TestStatus::FAILED},
      {"an exception in a nested section ends its path, not the sections beside it or outside",
       [] {
         QOR_SECTION("a") {
           noteEntered("a");
           QOR_SECTION("x") {
             noteEntered("x");
             // Ends the first run as "a/x". The second run enters "a" again, passes "x" by and
             // takes "y"; the third takes "z", and the fourth goes on to "b". The one failure
             // carries both names, "a / x".
             throw std::runtime_error("x broke");
           }
           QOR_SECTION("y") { noteEntered("y"); }
           QOR_SECTION("z") { noteEntered("z"); }
         }
         QOR_SECTION("b") { noteEntered("b"); }
       },
       {"a/x", "a/y", "a/z", "b"},
       {"a / x"},
       TestStatus::FAILED},
      {"an exception in a section's own code ends that section, whose later sections it hides",
       [] {
         QOR_SECTION("a") {
           noteEntered("a");
           QOR_SECTION("x") { noteEntered("x"); }
           // Reached after "x" has been left, so the failure's path is "a" alone. The throw comes
           // before "y" is ever met, so nothing in "a" is known to be left to do and the second
           // run moves on to "b".
           if (always()) {
             throw std::runtime_error("a broke");
           }
           QOR_SECTION("y") { noteEntered("y"); }
         }
         QOR_SECTION("b") { noteEntered("b"); }
       },
       {"a/x", "b"},
       {"a"},
       TestStatus::FAILED},
      {"an exception after every section fails each path once",
       [] {
         QOR_SECTION("a") { noteEntered("a"); }
         QOR_SECTION("b") { noteEntered("b"); }
         // Stands outside any section, so it is reached in the run of "a" and again in the run of
         // "b": two failures, each with an empty path.
         if (always()) {
           throw std::runtime_error("the end broke");
         }
       },
       {"a", "b"},
       {"", ""},
       TestStatus::FAILED},
      {"an exception before every section ends the test after one run",
       [] {
         // No section has been met when this throws, so there is no path to come back for: one run
         // with an empty entry, and one failure with an empty path.
         if (always()) {
           throw std::runtime_error("the start broke");
         }
         QOR_SECTION("a") { noteEntered("a"); }
       },
       {""},
       {""},
       TestStatus::FAILED},
      {"a body that fails before its sections from its second run on ends",
       [] {
         // Passes in the first run, with a count of 1, and fails in the second, with 2. That
         // second run meets no section, so the test ends there although "b" and "c" were never
         // entered.
         QOR_REQUIRE(sectionBodyRuns < 2);
         QOR_SECTION("a") { noteEntered("a"); }
         QOR_SECTION("b") { noteEntered("b"); }
         QOR_SECTION("c") { noteEntered("c"); }
       },
       {"a", ""},
       {""},
       TestStatus::FAILED},
      {"an exception caught in the body costs no run",
       [] {
         // The exception leaves "a" but not the body, which then ends normally. "caught" is noted
         // in the same run, hence "a/caught", and "a" is not entered a second time.
         try {
           QOR_SECTION("a") {
             noteEntered("a");
             throw std::runtime_error("caught");
           }
         } catch (const std::runtime_error&) {
           noteEntered("caught");
         }
       },
       {"a/caught"},
       {},
       TestStatus::OK},
      {"QOR_SKIP in a section ends the test",
       [] {
         QOR_SECTION("a") {
           noteEntered("a");
           // Unlike a failed QOR_REQUIRE, this stops the runs as well: "b" is still to be done but
           // is never entered, and no failure is reported.
           QOR_SKIP("not here");
         }
         QOR_SECTION("b") { noteEntered("b"); }
       },
       {"a"},
       {},
       TestStatus::SKIPPED},
      {"a failed QOR_REQUIRE ends its row, not the rows after it",
       [] {
         // Gives one row's value per run. In a failure's path the row stands as its number,
         // counted from 1, and its value, so the second row reads "row 2: 2".
         const int row = QOR_TABLE(1, 2, 3);
         noteEntered(std::to_string(row));
         QOR_REQUIRE(row != 2);
       },
       {"1", "2", "3"},
       {"row 2: 2"},
       TestStatus::FAILED},
      {"an exception in a row's section ends that path, not the row's other sections",
       [] {
         const int row = QOR_TABLE(1, 2);
         QOR_SECTION("a") {
           noteEntered(std::to_string(row) + "a");
           // Throws in the first row only. That row still gets its run for "b", and the second row
           // then goes through both sections, in the order 1a, 1b, 2a, 2b.
           if (row == 1) {
             throw std::runtime_error("row 1 broke");
           }
         }
         QOR_SECTION("b") { noteEntered(std::to_string(row) + "b"); }
       },
       {"1a", "1b", "2a", "2b"},
       {"row 1: 1 / a"},
       TestStatus::FAILED},
  };
  return cases;
}

// A path that QORTEST_SECTION wants, and the runs it gives.
struct WantedCase {
  // Names from the outermost inwards, parted by " / ", with a table's row given by its label.
  const char* wanted;
  std::vector<std::string> runs;
};

class SectionsTest : public HarnessFixture {
 protected:
  // Runs each case's body as a test and compares its runs, failures and status.
  void expectCases(const std::vector<SectionCase>& cases);
  // Runs the body as a test under each wanted path: it passes, with the case's runs.
  void expectWanted(const std::function<void()>& body, const std::vector<WantedCase>& cases);
};

// Settings, notes and count are all set anew for each case, so neither the wanted path nor the
// runs of one case carry over into the next.
void SectionsTest::expectWanted(const std::function<void()>& body,
                                const std::vector<WantedCase>& cases) {
  for (const WantedCase& c : cases) {
    SCOPED_TRACE(c.wanted);
    Settings settings;
    settings.section = c.wanted;
    qor::harness::harnessState().useSettings(settings);
    sectionRuns.clear();
    sectionBodyRuns = 0;
    EXPECT_TRUE(failuresOf([&] {
                  startSectionRun();
                  body();
                }).empty());
    EXPECT_EQ(sectionRuns, c.runs);
    // Guards the back() below. A failure here returns from this helper, so the remaining cases are
    // not run.
    ASSERT_FALSE(recorder->results.empty());
    EXPECT_EQ(recorder->results.back().status, TestStatus::OK);
  }
}

// The body runs to its end, through all its paths, before the loop over the failures begins.
// Section names are joined here as they are, without the escaping that sectionPathText applies.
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

TEST_F(SectionsTest, AFailedPathEndsOnlyItself) { expectCases(failedPathCases()); }

// The sections entered so far plus the name at hand must agree with the wanted path, name by whole
// name, as far as the shorter of the two goes. "outer" runs for "outer / inner" as a step on the
// way, and "deeper" inside "outer / inner" runs as part of it, but "out" does not match "outer".
TEST(SectionChoice, ASectionRunsOnTheWayToTheWantedPathOrInsideIt) {
  struct Case {
    // The sections already entered around the one at hand, outermost first.
    std::vector<std::string> path;
    std::string_view name;
    std::string_view wanted;
    bool runs;
  };
  // Backslashes are doubled by the C++ literals, so "a \\/ x" is the text a \/ x. A slash without
  // spaces around it parts nothing, which is why the name a/b is matched both plain and escaped.
  const std::vector<Case> cases = {
      {{}, "outer", "outer", true},
      {{}, "outer", "outer / inner", true},
      {{"outer"}, "inner", "outer / inner", true},
      {{"outer"}, "other", "outer / inner", false},
      {{"outer", "inner"}, "deeper", "outer / inner", true},
      {{}, "out", "outer", false},
      {{}, "outer", "out", false},
      {{"outer"}, "inner", "outer / inn", false},
      {{}, "other", "outer", false},
      {{"row 2: 3"}, "a", "row 2: 3 / a", true},
      {{"row 1: 1"}, "a", "row 2: 3 / a", false},
      // A name that holds the separator is named by its escaped "/", and only so.
      {{}, "a / x", "a", false},
      {{}, "a / x", "a \\/ x", true},
      {{}, "a", "a \\/ x", false},
      {{"a / x"}, "y", "a \\/ x / y", true},
      {{"a"}, "x", "a \\/ x", false},
      {{}, "a/b", "a/b", true},
      {{}, "a/b", "a\\/b", true},
      {{}, "a\\b", "a\\b", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qor::harness::onWantedSectionPath(c.path, c.name, c.wanted), c.runs)
        << c.name << " in " << c.path.size() << " for " << c.wanted;
  }
}

TEST(SectionChoice, APathShownTakesItsSectionsBackByName) {
  // Names chosen to sit close to the separator: slashes at either end, backslashes before a slash
  // or at the end of a name, a row label holding " / ", and a single empty name, which must come
  // back as one name and not as an empty path.
  const std::vector<std::vector<std::string>> paths = {
      {"outer", "inner"},
      {"a / x"},
      {"a / x", "y"},
      {"/", "a /", "/ b", "a/b"},
      {"a\\", "\\/b", "c\\\\/ d", "e\\n"},
      {"row 2: (\"1 / 2\", 3)"},
      {""},
  };
  for (const std::vector<std::string>& path : paths) {
    const std::string shown = qor::harness::sectionPathText(path);
    EXPECT_EQ(qor::harness::sectionPathNames(shown), path) << shown;
  }
  // Only what would read as a separator, or as an escape, is escaped.
  EXPECT_EQ(qor::harness::sectionPathText(std::vector<std::string>{"a / x", "a/b", "e\\n", "\\/"}),
            "a \\/ x / a/b / e\\n / \\\\\\/");
  // A failure's report line shows the path with the same escapes, so the separator inside "a / x"
  // stays distinct from the one before "y".
  qor::harness::Failure failure;
  failure.sections = {"a / x", "y"};
  EXPECT_EQ(qor::harness::failureLines(failure),
            std::vector<std::string>{"in section: a \\/ x / y"});
}

TEST_F(SectionsTest, AWantedTableRowRunsAlone) {
  const auto body = [] {
    const int value = QOR_TABLE(1, 3, 5);
    noteEntered("value " + std::to_string(value));
    QOR_SECTION("x") { noteEntered("x"); }
    QOR_SECTION("y") { noteEntered("y"); }
  };
  // A path ending at a row lets both sections of that row run, while "row 3: 5 / y" leaves just
  // one. With "x" the rows run but the section "x" does not: inside a row its path starts with the
  // row's label, which differs from "x".
  expectWanted(body, {
                         {"row 2: 3", {"value 3/x", "value 3/y"}},
                         {"row 3: 5 / y", {"value 5/y"}},
                         // A path that names no row goes through every row.
                         {"x", {"value 1", "value 3", "value 5"}},
                     });
}

TEST_F(SectionsTest, ASectionNamedWithTheSeparatorRunsByItsEscapedPath) {
  const auto body = [] {
    QOR_SECTION("a / x") { noteEntered("a / x"); }
    QOR_SECTION("a") { noteEntered("a"); }
  };
  // The wanted "a" must not enter "a / x", although that name starts with the same letter and a
  // separator.
  expectWanted(body, {
                         {"a", {"a"}},
                         {"a \\/ x", {"a / x"}},
                     });
}

TEST_F(SectionsTest, OneWantedPathRunsAloneWithTheCodeAroundIt) {
  const auto body = [] {
    noteEntered("top");
    QOR_SECTION("a") {
      noteEntered("a");
      QOR_SECTION("x") { noteEntered("x"); }
      QOR_SECTION("y") {
        noteEntered("y");
        QOR_SECTION("deep") { noteEntered("deep"); }
      }
    }
    QOR_SECTION("b") { noteEntered("b"); }
    noteEntered("end");
  };
  // Code outside the sections runs whatever is wanted. "a / z" enters "a" as a step on the way,
  // finds no "z" and ends after one run; "none" enters no section at all. Sections passed by as
  // unwanted cost no further run.
  expectWanted(body, {
                         {"a / y", {"top/a/y/deep/end"}},
                         {"a", {"top/a/x/end", "top/a/y/deep/end"}},
                         {"b", {"top/b/end"}},
                         {"a / z", {"top/a/end"}},
                         {"none", {"top/end"}},
                     });
}

}  // namespace
