// The QORTEST_ settings on the real program: listing in run order, shards that split the
// selection without overlap, a shuffle that replays from its seed, repetition, the summary line,
// the no-selection failure, and the one-line refusal of every bad value.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "golden.hpp"
#include "radar_lock_tests.hpp"
#include "settings_run.hpp"
#include "text_difference.hpp"

namespace qor::e2e {
namespace {

using qor::testing::describeEnd;

// The expected text is the source order with one name per line, so a missing name, a changed order
// or any extra line such as a suite header fails the comparison. QORTEST_LIST is "1" here and
// empty further down: both values ask for the listing.
TEST(Listing, PrintsTheSelectionInRunOrderAndRunsNothing) {
  const qor::testing::ChildOutcome all = runWith(RealProgram, {{"QORTEST_LIST", "1"}});
  std::string expected;
  for (const std::string& name : allTestsInSourceOrder()) {
    expected += name + "\n";
  }
  EXPECT_EQ(all.out, expected);
  EXPECT_EQ(all.err, "");
  EXPECT_EQ(describeEnd(all.waitStatus), "exit status 0");
  // Even against a failing controller: nothing runs.
  EXPECT_EQ(describeEnd(runWith(WrongValueProgram, {{"QORTEST_LIST", ""}}).waitStatus),
            "exit status 0");
  // The pattern leaves the part before "::" empty and still selects tests of radar_lock. The three
  // escaped bytes are the UTF-8 form of the dash in the names, spelled out so that the match does
  // not depend on the encoding of this source file.
  EXPECT_EQ(listedTests({}, {"::clamp*"}),
            (std::vector<std::string>{"radar_lock::clamp positive \xE2\x80\x94 large gap",
                                      "radar_lock::clamp negative \xE2\x80\x94 large gap"}));
}

// A control character in a name would act on the terminal: the listing shows it as the console
// does. The exact listing, which a program reads, gives the names as they are.
TEST(Listing, ShowsControlCharactersInNamesEscaped) {
  // Both runs take the same filter and the same fixture setting, so the two outputs differ only
  // through the value of QORTEST_LIST.
  const std::vector<std::string> filter = {"odd names::back*"};
  const qor::testing::ChildOutcome plain =
      runWith(FixtureProgram, {{"QORTEST_LIST", "1"}, {"FIXTURE_ODD_NAMES", "1"}}, filter);
  // The doubled backslashes make this the visible characters \x0D and \x1B, not the control bytes
  // themselves.
  EXPECT_EQ(plain.out, "odd names::back\\x0Dto \\x1B[31mred\n");
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(describeEnd(plain.waitStatus), "exit status 0");
  const qor::testing::ChildOutcome exact =
      runWith(FixtureProgram, {{"QORTEST_LIST", "exact"}, {"FIXTURE_ODD_NAMES", "1"}}, filter);
  // An exact line holds the percent-encoded name, a space, then the raw name. Spaces inside the
  // name are encoded as %20, so the first space on the line ends the encoded form. The "::"
  // between suite and test stays as it is.
  EXPECT_EQ(exact.out, "odd%20names::back%0Dto%20%1B%5B31mred odd names::back\rto \x1b[31mred\n");
}

// The filters go to the unsharded listing and to every shard's listing alike, since positions are
// counted within the filtered selection. The total is the number of shards, and must be at least 1
// for any shard to be listed.
struct ShardCase {
  const char* name;
  std::vector<std::string> filters;
  int total;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of the bytes of the struct.
void PrintTo(const ShardCase& c, std::ostream* os) { *os << c.name; }

class Shards : public ::testing::TestWithParam<ShardCase> {};

// Shard i lists exactly the selected tests at positions k with k % total == i, so the shards
// together hold the whole selection once.
TEST_P(Shards, SplitTheSelectionByPosition) {
  const ShardCase& c = GetParam();
  // The listing without shard settings is the reference: its order defines the positions that the
  // shards are checked against.
  const std::vector<std::string> selection = listedTests({}, c.filters);
  std::vector<std::string> union_;
  for (int index = 0; index < c.total; ++index) {
    const std::vector<std::string> shard =
        listedTests({{"QORTEST_TOTAL_SHARDS", std::to_string(c.total)},
                     {"QORTEST_SHARD_INDEX", std::to_string(index)}},
                    c.filters);
    // With the 14 tests of the program and 3 shards, shard 1 expects positions 1, 4, 7, 10 and 13,
    // and shard 2 expects 2, 5, 8 and 11. A shard whose index lies past the end of the selection
    // would expect an empty list.
    std::vector<std::string> expected;
    for (std::size_t k = static_cast<std::size_t>(index); k < selection.size();
         k += static_cast<std::size_t>(c.total)) {
      expected.push_back(selection[k]);
    }
    EXPECT_EQ(shard, expected) << "shard " << index;
    union_.insert(union_.end(), shard.begin(), shard.end());
  }
  // Joined shard after shard, the names come as positions 0, 3, 6 and so on, then 1, 4, 7, so both
  // sides are sorted before they are compared. Vectors rather than sets keep duplicates, so a test
  // listed by two shards would show.
  std::sort(union_.begin(), union_.end());
  std::vector<std::string> sortedSelection = selection;
  std::sort(sortedSelection.begin(), sortedSelection.end());
  EXPECT_EQ(union_, sortedSelection);
}

INSTANTIATE_TEST_SUITE_P(Settings, Shards,
                         // The plan's own test covers every layout; these run the program.
                         ::testing::Values(ShardCase{"Three", {}, 3},
                                           ShardCase{"OfAFilteredSelection", {"*overshoot"}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shards, ARunReportsOnlyItsShare) {
  const qor::testing::ChildOutcome outcome =
      runWith(RealProgram, {{"QORTEST_TOTAL_SHARDS", "5"}, {"QORTEST_SHARD_INDEX", "4"}});
  // The shard index counts from 0 but passingReport counts tests from 1: shard 4 of 5 holds
  // positions 4 and 9 of the 14, which are tests 5 and 10.
  EXPECT_EQ(outcome.out, passingReport({5, 10}));
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 0");
}

TEST(Shuffle, ASeedGivesOneOrderOfTheSameTests) {
  const std::vector<std::string> first = listedTests({{"QORTEST_SHUFFLE", "42"}});
  EXPECT_EQ(listedTests({{"QORTEST_SHUFFLE", "42"}}), first);
  const std::vector<std::string> sourceOrder = allTestsInSourceOrder();
  // This holds for the order that seed 42 gives. A change to the shuffle can alter that order, and
  // the seed used here has to be one that does move the tests.
  EXPECT_NE(first, sourceOrder);
  EXPECT_TRUE(
      std::is_permutation(first.begin(), first.end(), sourceOrder.begin(), sourceOrder.end()));
  std::set<std::vector<std::string>> orders;
  // The last seed is the largest unsigned 64-bit value, so the whole range has to be accepted. The
  // set merges equal orders, so a size of 4 means that no two of these seeds gave the same one.
  for (const char* seed : {"0", "1", "2", "18446744073709551615"}) {
    orders.insert(listedTests({{"QORTEST_SHUFFLE", seed}}));
  }
  EXPECT_EQ(orders.size(), 4U);
  // A filter keeps the relative order of the tests it selects.
  const std::vector<std::string> filtered = listedTests({{"QORTEST_SHUFFLE", "42"}}, {"lock*"});
  std::vector<std::string> expected;
  std::copy_if(
      first.begin(), first.end(), std::back_inserter(expected),
      [](const std::string& name) { return name.find("::lock from") != std::string::npos; });
  EXPECT_EQ(filtered, expected);
}

TEST(Shuffle, RandomPrintsTheSeedThatReplaysItsOrder) {
  const qor::testing::ChildOutcome random =
      runWith(RealProgram, {{"QORTEST_SHUFFLE", "random"}, {"QORTEST_LIST", ""}});
  const std::string prefix = "shuffle seed: ";
  // The match is anchored at the start of standard error. It also proves the text is not empty,
  // which the call to back() below relies on, so these checks must stay fatal and in this order.
  ASSERT_EQ(random.err.rfind(prefix, 0), 0U) << random.err;
  ASSERT_EQ(random.err.back(), '\n') << random.err;
  // Takes what lies between the prefix and the final newline: for "shuffle seed: 42\n", 17
  // characters with a prefix of 14, it keeps 17 - 14 - 1 = 2 characters, "42".
  const std::string seed = random.err.substr(prefix.size(), random.err.size() - prefix.size() - 1);
  ASSERT_FALSE(seed.empty());
  ASSERT_EQ(seed.find_first_not_of("0123456789"), std::string::npos) << random.err;
  const qor::testing::ChildOutcome replay =
      runWith(RealProgram, {{"QORTEST_SHUFFLE", seed}, {"QORTEST_LIST", ""}});
  EXPECT_EQ(replay.out, random.out);
  // Only a random shuffle announces its seed; a seed given by number leaves standard error empty.
  EXPECT_EQ(replay.err, "");
}

TEST(Shuffle, ARunFollowsTheListedOrder) {
  const std::vector<std::string> order = listedTests({{"QORTEST_SHUFFLE", "7"}});
  // All the tests belong to one suite, so a shuffled run still prints a single suite header, and
  // the listed names lose their "radar_lock::" prefix to become status lines.
  std::string expected = "\n[Suite] radar_lock\n";
  for (const std::string& name : order) {
    expected += "  [OK] " + name.substr(std::string("radar_lock::").size()) + "\n";
  }
  EXPECT_EQ(runWith(RealProgram, {{"QORTEST_SHUFFLE", "7"}}).out, expected);
}

TEST(Repeat, RunsTheSelectionAgainWithItsFullReport) {
  const std::string once = loadGolden("all_pass.txt");
  // The value is the total number of runs, not of extra ones: 3 gives three whole reports.
  const qor::testing::ChildOutcome twice = runWith(RealProgram, {{"QORTEST_REPEAT", "3"}});
  EXPECT_EQ(twice.out, once + once + once);
  EXPECT_EQ(describeEnd(twice.waitStatus), "exit status 0");
  // A failing run does not stop the repetition, and the status is still 1 at the end.
  const qor::testing::ChildOutcome failing = runWith(WrongValueProgram, {{"QORTEST_REPEAT", "2"}});
  const std::string failingOnce = loadGolden("wrong_value.print_all.txt");
  EXPECT_EQ(failing.out, failingOnce + failingOnce);
  EXPECT_EQ(describeEnd(failing.waitStatus), "exit status 1");
  // Abort on error stops at the first failure of the first run.
  const qor::testing::ChildOutcome aborted =
      runWith(WrongValueProgram, {{"QORTEST_REPEAT", "2"}, {"QORTEST_ABORT_ON_ERROR", ""}});
  EXPECT_EQ(aborted.out, loadGolden("wrong_value.abort.txt"));
  EXPECT_EQ(describeEnd(aborted.waitStatus), "exit status 1");
}

TEST(Summary, FollowsEachRunsReport) {
  EXPECT_EQ(runWith(RealProgram, {{"QORTEST_SUMMARY", ""}}).out,
            loadGolden("all_pass.txt") + "14 passed, 0 failed\n");
  const qor::testing::ChildOutcome failing = runWith(WrongValueProgram, {{"QORTEST_SUMMARY", ""}});
  const std::string report = loadGolden("wrong_value.print_all.txt");
  // Counts the status lines in the golden report itself, so the expected totals follow that file
  // when it changes. The spaces around each mark are part of what is searched for.
  const auto count = [&](const std::string& mark) {
    std::size_t n = 0;
    for (std::size_t at = report.find(mark); at != std::string::npos;
         at = report.find(mark, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(failing.out, report + std::to_string(count("  [OK] ")) + " passed, " +
                             std::to_string(count("  [FAILED] ")) + " failed\n");
  // Each repetition closes with its own counts: two runs of one test give "1 passed" twice, not a
  // running total of 2.
  EXPECT_EQ(
      runWith(RealProgram, {{"QORTEST_SUMMARY", ""}, {"QORTEST_REPEAT", "2"}}, {"init*"}).out,
      passingReport({14}) + "1 passed, 0 failed\n" + passingReport({14}) + "1 passed, 0 failed\n");
}

// test_radar_lock takes no flags: asked for, its closing summary names each failed test by the
// variable that reruns it alone; "off" is no summary, as unset is there.
TEST(Summary, TheClosingOneOfAProgramWithoutFlagsRerunsByTheVariable) {
  // Selects three tests: the two clamp tests, which fail in this program, and the init test, which
  // passes. That gives the "1 passed, 2 failed" expected below.
  const std::vector<std::string> filters = {"::clamp*", "init*"};
  const std::string report = runWith(WrongValueProgram, {}, filters).out;
  // An empty difference means the texts match. @SECONDS@ takes the place of the elapsed time,
  // which changes from run to run, so a plain string comparison would not do here. The names after
  // QORTEST_EXACT= use the same percent encoding as the exact listing.
  EXPECT_EQ(
      describeDifference(
          report +
              "\n[Summary] 1 passed, 2 failed, 0 skipped, 0 flaky, 3 checks, @SECONDS@ s\n"
              "  [FAILED] QORTEST_EXACT=radar_lock::clamp%20positive%20%E2%80%94%20large%20gap\n"
              "  [FAILED] QORTEST_EXACT=radar_lock::clamp%20negative%20%E2%80%94%20large%20gap\n",
          runWith(WrongValueProgram, {{"QORTEST_SUMMARY", "full"}}, filters).out),
      "");
  EXPECT_EQ(runWith(WrongValueProgram, {{"QORTEST_SUMMARY", "off"}}, filters).out, report);
}

TEST(FailIfNoTestSelected, TurnsAnEmptySelectionIntoAFailure) {
  const qor::testing::ChildOutcome empty =
      runWith(RealProgram, {{"QORTEST_FAIL_IF_NO_TEST_SELECTED", ""}}, {"no such test"});
  EXPECT_EQ(empty.out, passingReport({}));
  EXPECT_EQ(empty.err, "Error: no test selected, and QORTEST_FAIL_IF_NO_TEST_SELECTED is set\n");
  EXPECT_EQ(describeEnd(empty.waitStatus), "exit status 1");
  // The same empty selection without the setting is a success, and the setting with a test
  // selected is one too: only the two together fail the run.
  EXPECT_EQ(describeEnd(runWith(RealProgram, {}, {"no such test"}).waitStatus), "exit status 0");
  EXPECT_EQ(
      describeEnd(
          runWith(RealProgram, {{"QORTEST_FAIL_IF_NO_TEST_SELECTED", ""}}, {"init*"}).waitStatus),
      "exit status 0");
}

// A program of many suites on qor::harness_main leaves out the suites a filter emptied, from the
// console and from the JUnit report alike.
TEST(UnselectedSuites, AreNotAnnouncedInAProgramOfManySuites) {
  const std::string junit = scratchFolder() + "/report.xml";
  const qor::testing::ChildOutcome run =
      runWith(FixtureProgram, {{"QORTEST_JUNIT_XML", junit}}, {"basic::passes"});
  EXPECT_EQ(run.out, "\n[Suite] basic\n  [OK] passes\n");
  EXPECT_EQ(describeEnd(run.waitStatus), "exit status 0");
  const std::string report = readFile(junit);
  std::size_t suites = 0;
  // The space after "<testsuite" matters: without it the search would also count an enclosing
  // "<testsuites" element.
  for (std::size_t at = report.find("<testsuite "); at != std::string::npos;
       at = report.find("<testsuite ", at + 1)) {
    ++suites;
  }
  EXPECT_EQ(suites, 1U) << report;
  EXPECT_NE(report.find("<testsuite name=\"basic\""), std::string::npos) << report;
}

// The line is the whole of standard error without its newline, which the test adds.
struct BadValueCase {
  const char* name;
  Environment env;
  const char* line;
};

void PrintTo(const BadValueCase& c, std::ostream* os) { *os << c.name; }

class BadValue : public ::testing::TestWithParam<BadValueCase> {};

TEST_P(BadValue, NamesTheVariableAndRunsNothing) {
  const BadValueCase& c = GetParam();
  // This program exits with status 1 when its tests run, so the status alone would not show a
  // refusal; the empty standard output is what proves that nothing ran.
  const qor::testing::ChildOutcome outcome = runWith(WrongValueProgram, c.env);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, std::string(c.line) + "\n");
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
}

// The first case sits on the boundary: with 3 shards the valid indexes are 0 to 2, so 3 is the
// smallest one refused. An empty value, which switches on settings such as QORTEST_LIST, is an
// error for the JUnit path.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadValue,
    ::testing::Values(
        BadValueCase{"IndexNotBelowTotal",
                     {{"QORTEST_TOTAL_SHARDS", "3"}, {"QORTEST_SHARD_INDEX", "3"}},
                     "Error: QORTEST_SHARD_INDEX=\"3\" must be below QORTEST_TOTAL_SHARDS (3)"},
        BadValueCase{"RepeatZero",
                     {{"QORTEST_REPEAT", "0"}},
                     "Error: QORTEST_REPEAT=\"0\" must be at least 1"},
        BadValueCase{"EmptyJunitPath",
                     {{"QORTEST_JUNIT_XML", ""}},
                     "Error: QORTEST_JUNIT_XML=\"\" names no file"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qor::e2e
