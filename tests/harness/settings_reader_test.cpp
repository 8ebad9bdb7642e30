// The settings reader over a map of variables: what each variable gives, which name wins when
// several may set one setting, the colour choice, report paths taken against the starting
// directory, and the one line of the first bad value.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qor/harness/run/detail/settings_reader.hpp"

namespace {

using qor::harness::ColorChoice;
using qor::harness::ParsedSettings;
using qor::harness::ReportFile;
using qor::harness::Settings;
using Variables = std::map<std::string, std::string>;

// Runs the reader over a map in place of the real environment, so a test depends on nothing set on
// the machine. A name missing from the map is unset, while one mapped to "" is set and empty, a
// difference that the switches, the colour choice and the path checks all rely on. No command-line
// style is passed, so the reader's default applies.
ParsedSettings read(const Variables& variables, std::vector<std::string> arguments = {},
                    std::string startDirectory = "/start") {
  return qor::harness::readSettings(
      [&](const char* name) -> std::optional<std::string> {
        // The map compares std::string keys, so the name is turned into a string for the search.
        const auto found = variables.find(name);
        // An entry holding "" comes back as an optional with an empty string inside, not as
        // nullopt. Merging the two would make QORTEST_ABORT_ON_ERROR="" look unset.
        return found == variables.end() ? std::nullopt : std::optional(found->second);
      },
      std::move(arguments), startDirectory);
}

// For variables that must be accepted: an error fails the calling test here, so callers look only
// at the settings. A test that expects an error calls read() and checks the error itself.
Settings settingsOf(const Variables& variables) {
  ParsedSettings parsed = read(variables);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so compile
  // only in functions returning void. After a failure the settings are still returned and the
  // caller goes on.
  EXPECT_EQ(parsed.error, "");
  return parsed.settings;
}

// Pins what a run gets when no variable and no argument is given. A new default has to be changed
// here as well as in the reader.
TEST(SettingsReaderTest, NothingSetGivesTheDefaults) {
  const Settings settings = settingsOf({});
  EXPECT_EQ(settings.console.color, ColorChoice::Terminal);
  EXPECT_FALSE(settings.console.outputLevel);
  EXPECT_TRUE(settings.filters.empty());
  EXPECT_FALSE(settings.exactTest);
  EXPECT_FALSE(settings.shard);
  EXPECT_FALSE(settings.shuffleSeed);
  EXPECT_FALSE(settings.shuffleSeedFromClock);
  EXPECT_FALSE(settings.abortOnError);
  EXPECT_FALSE(settings.list);
  EXPECT_EQ(settings.repeat, 1U);
  EXPECT_EQ(settings.summary, qor::harness::Summary::Off);
  // On an optional this asks whether a value is present, not whether it is zero.
  // QORTEST_DURATIONS="0" gives a present 0 and would fail here, so "not asked for" and "0" stay
  // apart; the shuffle seed works the same way.
  EXPECT_FALSE(settings.slowestTests);
  EXPECT_FALSE(settings.console.showDurations);
  EXPECT_FALSE(settings.failIfNoTestSelected);
  EXPECT_TRUE(settings.reportFiles.empty());
  EXPECT_FALSE(settings.shardStatusFile);
  EXPECT_FALSE(settings.prematureExitFile);
  EXPECT_FALSE(settings.isolate);
  EXPECT_FALSE(settings.jobs);
  EXPECT_FALSE(settings.timeout);
  EXPECT_EQ(settings.outputLimit, 65536U);
  EXPECT_FALSE(settings.skippedStatus);
  // No delay, because the reader's default style is in use. With the Flags style the same empty
  // environment gives one second, as TheProgressLinesDelay shows.
  EXPECT_FALSE(settings.progressDelay);
}

// Presence alone turns these switches on, so "0" and "no" do too; the way to turn one off is to
// leave it unset. QORTEST_ISOLATE and QORTEST_LAST_FAILED follow another rule and take 0 or 1 as
// their value.
TEST(SettingsReaderTest, SwitchesCountByExistenceWhateverTheirValue) {
  for (const std::string value : {"", "0", "1", "no"}) {
    // Adds the value to each failure message of this round, since the same expectations run for
    // all four values.
    SCOPED_TRACE(value);
    const Settings settings = settingsOf({{"QORTEST_ABORT_ON_ERROR", value},
                                          {"QORTEST_LIST", value},
                                          {"QORTEST_SUMMARY", value},
                                          {"QORTEST_SHOW_DURATIONS", value},
                                          {"QORTEST_FAIL_IF_NO_TEST_SELECTED", value}});
    EXPECT_TRUE(settings.abortOnError);
    EXPECT_TRUE(settings.list);
    // A listing is asked for by any value, but its exact form needs the word "exact", so none of
    // these four values sets it.
    EXPECT_FALSE(settings.listExact);
    // "0" and "no" still ask for the summary line; of the summary's words only "off" turns it off.
    EXPECT_EQ(settings.summary, qor::harness::Summary::Line);
    EXPECT_TRUE(settings.console.showDurations);
    EXPECT_TRUE(settings.failIfNoTestSelected);
  }
  EXPECT_TRUE(settingsOf({{"QORTEST_LIST", "exact"}}).listExact);
}

// The summary's values beside any value, which asks for the line.
TEST(SettingsReaderTest, TheSummarysValues) {
  using qor::harness::Summary;
  struct Case {
    std::string value;
    Summary summary;
  };
  // The words are compared exactly, case included: "off" gives Off, while "Off" is no known word
  // and falls through to Line like "1" does. A misspelt word therefore gives the short line and no
  // error.
  const std::vector<Case> cases = {{"checks", Summary::LineWithChecks},
                                   {"full", Summary::Closing},
                                   {"off", Summary::Off},
                                   {"Off", Summary::Line},
                                   {"1", Summary::Line}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(settingsOf({{"QORTEST_SUMMARY", c.value}}).summary, c.summary);
  }
}

// The progress line's delay: a second by default where flags are taken, none elsewhere; a
// number of seconds, 0 among them, or off.
TEST(SettingsReaderTest, TheProgressLinesDelay) {
  using std::chrono::nanoseconds;
  // An empty value stands for the variable being unset, and an empty delay for no progress line. A
  // delay of 0 is a real delay and must not compare equal to an empty one.
  struct Case {
    std::optional<std::string> value;
    qor::harness::CommandLineStyle style;
    std::optional<nanoseconds> delay;
  };
  using enum qor::harness::CommandLineStyle;
  // The style decides only what an unset variable means: "0.25" under Filters still gives
  // 250'000'000 ns. Zero is accepted here in each of its spellings, "0", "0.0" and ".0", whereas
  // QORTEST_TIMEOUT refuses it.
  const std::vector<Case> cases = {
      {std::nullopt, Filters, std::nullopt},
      {std::nullopt, Flags, std::chrono::seconds(1)},
      {"off", Flags, std::nullopt},
      {"0", Flags, nanoseconds(0)},
      {"0.0", Flags, nanoseconds(0)},
      {".0", Flags, nanoseconds(0)},
      {"2.5", Flags, nanoseconds(2'500'000'000)},
      {"0.25", Filters, nanoseconds(250'000'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("unset"));
    Variables variables;
    // The unset cases leave the key out of the map, because storing "" would hand the reader a
    // value that is set and empty.
    if (c.value) {
      variables["QORTEST_PROGRESS"] = *c.value;
    }
    // Calls the reader directly because read() has no parameter for the style. The lookup keeps
    // the same rule, nullopt for a missing name.
    const ParsedSettings parsed = qor::harness::readSettings(
        [&](const char* name) -> std::optional<std::string> {
          const auto found = variables.find(name);
          return found == variables.end() ? std::nullopt : std::optional(found->second);
        },
        {}, "/start", c.style);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.progressDelay, c.delay);
  }
}

// "0" is a valid number here and must arrive as a present 0, because slowestFirst takes a count of
// 0 as every test. Comparing the optional with 0U fails if it is empty, so both presence and value
// are checked.
TEST(SettingsReaderTest, TheSlowestTestsAreAWholeNumberOfThem) {
  EXPECT_EQ(settingsOf({{"QORTEST_DURATIONS", "0"}}).slowestTests, 0U);
  EXPECT_EQ(settingsOf({{"QORTEST_DURATIONS", "10"}}).slowestTests, 10U);
  EXPECT_EQ(read({{"QORTEST_DURATIONS", "ten"}}).error,
            "Error: QORTEST_DURATIONS=\"ten\" is not a whole number\n");
}

// Extremes and odd spellings that must pass through unchanged. The shard total is 2^64 - 1, the
// largest 64-bit value, and the index is one below it, the highest index that total allows. "007"
// and "077" are read as decimal, giving 7 and 77; read as octal, "077" would be 63.
TEST(SettingsReaderTest, ValuesAsGiven) {
  const ParsedSettings parsed =
      read({{"QORTEST_OUTPUT_LVL", "print_none"},  // parsed, and refused, by the console
            {"QORTEST_EXACT", "radar_lock::lock%20from"},
            {"QORTEST_TOTAL_SHARDS", "18446744073709551615"},
            {"QORTEST_SHARD_INDEX", "18446744073709551614"},
            {"QORTEST_SHUFFLE", "0"},
            {"QORTEST_REPEAT", "007"},
            {"QORTEST_SKIPPED_STATUS", "077"}},
           {"lock*", "", "-x", "lock*"});
  // Stops the test at a parse error, as the values checked below would mean nothing after one.
  ASSERT_EQ(parsed.error, "");
  const Settings& settings = parsed.settings;
  EXPECT_EQ(settings.console.outputLevel, "print_none");
  EXPECT_EQ(settings.exactTest, "radar_lock::lock%20from");
  EXPECT_EQ(settings.skippedStatus, 77);
  // ASSERT, because the next lines dereference the optional.
  ASSERT_TRUE(settings.shard);
  EXPECT_EQ(settings.shard->total, 18446744073709551615U);
  EXPECT_EQ(settings.shard->index, 18446744073709551614U);
  // A seed of 0 is a seed like any other and must be present; only the word "random" asks for one
  // from the clock.
  EXPECT_EQ(settings.shuffleSeed, 0U);
  EXPECT_EQ(settings.repeat, 7U);
  // Filters keep their order, their duplicates and the empty string, and in this style "-x" is a
  // filter and not a flag.
  EXPECT_EQ(settings.filters, (std::vector<std::string>{"lock*", "", "-x", "lock*"}));
  EXPECT_TRUE(settingsOf({{"QORTEST_SHUFFLE", "random"}}).shuffleSeedFromClock);
}

// Each variable is looked up once, so that a value that changes meanwhile cannot be read two ways.
TEST(SettingsReaderTest, LooksEachVariableUpOnce) {
  // Three environments that send the reader down different paths: nothing set, the own names set,
  // and only the runner's names set. A second lookup made only when a name is found, or only when
  // falling back to the runner's name, would show in one of them.
  const std::vector<Variables> environments = {
      {},
      {{"QORTEST_JUNIT_XML", "own.xml"},
       {"QORTEST_TOTAL_SHARDS", "2"},
       {"QORTEST_SHARD_INDEX", "1"},
       {"QORTEST_REPEAT", "2"},
       {"QORTEST_JOBS", "2"},
       {"TEST_SHARD_STATUS_FILE", "status"}},
      {{"XML_OUTPUT_FILE", "runner.xml"}, {"TEST_TOTAL_SHARDS", "4"}, {"TEST_SHARD_INDEX", "1"}},
  };
  for (const Variables& variables : environments) {
    std::map<std::string, int> lookups;
    // The parsed result is dropped, as only the lookups matter here.
    qor::harness::readSettings(
        [&](const char* name) -> std::optional<std::string> {
          // Counted before the search, so that asking twice for an unset name is caught too.
          ++lookups[name];
          const auto found = variables.find(name);
          return found == variables.end() ? std::nullopt : std::optional(found->second);
        },
        {}, "/start");
    // A name never asked for has no entry, so this proves that no name is asked for twice, not
    // that each one is asked for. The settings table's test holds the set of names.
    for (const auto& [name, count] : lookups) {
      EXPECT_EQ(count, 1) << name;
    }
  }
}

TEST(SettingsReaderTest, OwnNamesWinOverTheRunnersAndPathsAreMadeAbsolute) {
  // An empty shardTotal means that the run is not sharded.
  struct Row {
    Variables variables;
    std::vector<ReportFile> reportFiles;
    std::optional<std::uint64_t> shardTotal;
  };
  // A relative path is joined to the starting directory, "runner.xml" becoming
  // "/start/runner.xml", while an absolute one stays as given. The losing names leave no second
  // entry: three variables that name a JUnit file still give one report. With both formats asked
  // for, JUNIT comes before TAP, and the comparison holds that order.
  const std::vector<Row> rows = {
      {{{"XML_OUTPUT_FILE", "runner.xml"}}, {{"JUNIT", "/start/runner.xml"}}, std::nullopt},
      {{{"XML_OUTPUT_FILE", "runner.xml"}, {"QORTEST_JUNIT_XML", "/abs/own.xml"}},
       {{"JUNIT", "/abs/own.xml"}},
       std::nullopt},
      // The format's own name wins over the older JUnit name and the runner's.
      {{{"XML_OUTPUT_FILE", "runner.xml"},
        {"QORTEST_JUNIT_XML", "/abs/own.xml"},
        {"QORTEST_REPORT_JUNIT", "report.xml"}},
       {{"JUNIT", "/start/report.xml"}},
       std::nullopt},
      {{{"QORTEST_REPORT_TAP", "run.tap"}}, {{"TAP", "/start/run.tap"}}, std::nullopt},
      {{{"QORTEST_REPORT_TAP", "/abs/run.tap"}, {"QORTEST_JUNIT_XML", "own.xml"}},
       {{"JUNIT", "/start/own.xml"}, {"TAP", "/abs/run.tap"}},
       std::nullopt},
      {{{"TEST_TOTAL_SHARDS", "4"}, {"TEST_SHARD_INDEX", "1"}}, {}, 4},
      // One variable of the own pair is enough to make the runner's pair unread.
      {{{"TEST_TOTAL_SHARDS", "4"},
        {"TEST_SHARD_INDEX", "1"},
        {"QORTEST_TOTAL_SHARDS", "2"},
        {"QORTEST_SHARD_INDEX", "0"}},
       {},
       2},
  };
  for (const Row& row : rows) {
    const Settings settings = settingsOf(row.variables);
    EXPECT_EQ(settings.reportFiles, row.reportFiles);
    // Reduces the shard to its total, so that a row can state "no shard" and "this total" in one
    // optional.
    EXPECT_EQ(settings.shard ? std::optional(settings.shard->total) : std::nullopt, row.shardTotal);
  }
  // The starting directory ends in a slash here: the joined path must not get a second one, and
  // ".." is kept as written instead of being resolved.
  const ParsedSettings files =
      read({{"TEST_SHARD_STATUS_FILE", "status"}, {"TEST_PREMATURE_EXIT_FILE", "../premature"}}, {},
           "/start/dir/");
  EXPECT_EQ(files.settings.shardStatusFile, "/start/dir/status");
  EXPECT_EQ(files.settings.prematureExitFile, "/start/dir/../premature");
}

// The two kinds of switch stand side by side: QORTEST_FLAKY_FAILS counts by existence, so "" turns
// it on, while QORTEST_LAST_FAILED reads its value, so "0" leaves it off. 100 is the largest
// number of retries accepted; 101 is among the bad values below.
TEST(SettingsReaderTest, RetriesAndTheFailedTestsFile) {
  EXPECT_EQ(settingsOf({}).retries, 0U);
  EXPECT_EQ(settingsOf({{"QORTEST_RETRIES", "0"}}).retries, 0U);
  EXPECT_EQ(settingsOf({{"QORTEST_RETRIES", "100"}}).retries, 100U);
  EXPECT_FALSE(settingsOf({}).flakyFails);
  EXPECT_TRUE(settingsOf({{"QORTEST_FLAKY_FAILS", ""}}).flakyFails);
  EXPECT_FALSE(settingsOf({{"QORTEST_LAST_FAILED", "0"}}).lastFailed);
  EXPECT_TRUE(settingsOf({{"QORTEST_LAST_FAILED", "1"}}).lastFailed);
  EXPECT_TRUE(settingsOf({{"QORTEST_FAILED_FIRST", "1"}}).failedFirst);
  EXPECT_EQ(settingsOf({}).cacheFolder, std::nullopt);
  // The cache folder follows the same path rule as the report files.
  EXPECT_EQ(read({{"QORTEST_CACHE_DIR", "cache"}}, {}, "/start/dir/").settings.cacheFolder,
            "/start/dir/cache");
}

// Jobs and isolation are set independently: asking for jobs neither turns isolation on nor needs
// it. A timeout is held twice, as a number of nanoseconds and as the text it was given in.
TEST(SettingsReaderTest, IsolationJobsAndTimeout) {
  EXPECT_FALSE(settingsOf({{"QORTEST_ISOLATE", "0"}}).isolate);
  EXPECT_TRUE(settingsOf({{"QORTEST_ISOLATE", "1"}}).isolate);
  // Jobs are workers unless a fresh process per test is asked for as well.
  const Settings workers = settingsOf({{"QORTEST_JOBS", "4"}, {"QORTEST_ISOLATE", "0"}});
  EXPECT_FALSE(workers.isolate);
  EXPECT_EQ(workers.jobs, 4U);
  const Settings fresh = settingsOf({{"QORTEST_JOBS", "2"}, {"QORTEST_ISOLATE", "1"}});
  EXPECT_TRUE(fresh.isolate);
  EXPECT_EQ(fresh.jobs, 2U);
  EXPECT_EQ(settingsOf({{"QORTEST_OUTPUT_LIMIT", "2"}}).outputLimit, 2U);
  EXPECT_EQ(settingsOf({{"QORTEST_OUTPUT_LIMIT", "1000000"}}).outputLimit, 1000000U);
  struct Row {
    std::string text;
    std::int64_t nanoseconds;
  };
  // The digits may be missing on one side of the point, as in ".25" and "1.". Digits after the
  // ninth decimal are cut off and not rounded: "0.0000000019" is 1.9 ns and gives 1. "86400" is
  // the largest value accepted.
  for (const Row& row : std::vector<Row>{{"2", 2'000'000'000},
                                         {"0.5", 500'000'000},
                                         {".25", 250'000'000},
                                         {"1.", 1'000'000'000},
                                         {"0.000000001", 1},
                                         {"0.0000000019", 1},
                                         {"86400", 86'400'000'000'000}}) {
    const Settings settings = settingsOf({{"QORTEST_TIMEOUT", row.text}});
    // ASSERT, since the two lines below dereference the timeout.
    ASSERT_TRUE(settings.timeout) << row.text;
    EXPECT_EQ(settings.timeout->limit.count(), row.nanoseconds) << row.text;
    // The text stays as the user wrote it: ".25" is not turned into "0.25".
    EXPECT_EQ(settings.timeout->text, row.text);
  }
}

// Three variables in a fixed order: QORTEST_COLOR, then QORTEST_NO_COLOR, then NO_COLOR. The first
// one that is set decides alone, even when its value is not a known word.
TEST(SettingsReaderTest, ColourChoice) {
  struct Row {
    Variables variables;
    ColorChoice expected;
  };
  // The rows with "on" and "auto" hold the least obvious part: an unknown QORTEST_COLOR does not
  // fall through to the variables after it, so the answer is Terminal and not Never. An empty
  // NO_COLOR counts as unset, an empty QORTEST_NO_COLOR as set.
  const std::vector<Row> rows = {
      {{}, ColorChoice::Terminal},
      {{{"QORTEST_COLOR", "never"}}, ColorChoice::Never},
      {{{"QORTEST_COLOR", "always"}}, ColorChoice::Always},
      // Any other value leaves the terminal's answer; the comparison is exact.
      {{{"QORTEST_COLOR", "auto"}}, ColorChoice::Terminal},
      {{{"QORTEST_COLOR", "Always"}}, ColorChoice::Terminal},
      {{{"QORTEST_COLOR", ""}}, ColorChoice::Terminal},
      // QORTEST_NO_COLOR counts by existence, and only while QORTEST_COLOR is unset.
      {{{"QORTEST_NO_COLOR", ""}}, ColorChoice::Never},
      {{{"QORTEST_NO_COLOR", ""}, {"QORTEST_COLOR", "always"}}, ColorChoice::Always},
      {{{"QORTEST_NO_COLOR", ""}, {"QORTEST_COLOR", "on"}}, ColorChoice::Terminal},
      // NO_COLOR, the common convention: non-empty, and only when neither of ours is set.
      {{{"NO_COLOR", "1"}}, ColorChoice::Never},
      {{{"NO_COLOR", ""}}, ColorChoice::Terminal},
      {{{"NO_COLOR", "1"}, {"QORTEST_COLOR", "always"}}, ColorChoice::Always},
      {{{"NO_COLOR", "1"}, {"QORTEST_COLOR", "auto"}}, ColorChoice::Terminal},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(settingsOf(row.variables).console.color, row.expected);
  }
}

// Holds the exact wording, which names the variable that was really read: a bad runner's shard
// pair is reported under the TEST_ names and not under the own ones.
TEST(SettingsReaderTest, TheFirstBadValueGivesOneLine) {
  struct Row {
    Variables variables;
    // The expected message without its final newline, which the loop adds.
    std::string line;
  };
  // Indexes start at 0, so a total of 3 refuses index 3. 18446744073709551616 is 2^64, one more
  // than fits. A line break inside a value is written as a backslash and an n, which keeps the
  // message on one line. "0.0000000009" is above zero but cuts down to 0 ns, so it gets a message
  // of its own and not the one for "0.0". For the skipped status, a number too big for 64 bits
  // gets the range message, not "is too large".
  const std::vector<Row> rows = {
      {{{"QORTEST_TOTAL_SHARDS", "3"}, {"QORTEST_SHARD_INDEX", "3"}},
       "Error: QORTEST_SHARD_INDEX=\"3\" must be below QORTEST_TOTAL_SHARDS (3)"},
      {{{"QORTEST_TOTAL_SHARDS", "0"}, {"QORTEST_SHARD_INDEX", "0"}},
       "Error: QORTEST_TOTAL_SHARDS=\"0\" must be at least 1"},
      {{{"QORTEST_TOTAL_SHARDS", "two"}, {"QORTEST_SHARD_INDEX", "0"}},
       "Error: QORTEST_TOTAL_SHARDS=\"two\" is not a whole number"},
      {{{"QORTEST_TOTAL_SHARDS", "18446744073709551616"}, {"QORTEST_SHARD_INDEX", "0"}},
       "Error: QORTEST_TOTAL_SHARDS=\"18446744073709551616\" is too large"},
      {{{"QORTEST_TOTAL_SHARDS", "2"}, {"QORTEST_SHARD_INDEX", "-1"}},
       "Error: QORTEST_SHARD_INDEX=\"-1\" is not a whole number"},
      {{{"QORTEST_TOTAL_SHARDS", "2"}, {"QORTEST_SHARD_INDEX", " 1"}},
       "Error: QORTEST_SHARD_INDEX=\" 1\" is not a whole number"},
      {{{"QORTEST_TOTAL_SHARDS", "+2"}, {"QORTEST_SHARD_INDEX", "0"}},
       "Error: QORTEST_TOTAL_SHARDS=\"+2\" is not a whole number"},
      {{{"QORTEST_SHARD_INDEX", "0"}},
       "Error: QORTEST_SHARD_INDEX=\"0\" is set without QORTEST_TOTAL_SHARDS"},
      {{{"TEST_TOTAL_SHARDS", "2"}},
       "Error: TEST_TOTAL_SHARDS=\"2\" is set without TEST_SHARD_INDEX"},
      {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "5"}},
       "Error: TEST_SHARD_INDEX=\"5\" must be below TEST_TOTAL_SHARDS (2)"},
      {{{"QORTEST_REPEAT", "0"}}, "Error: QORTEST_REPEAT=\"0\" must be at least 1"},
      {{{"QORTEST_REPEAT", "-2"}}, "Error: QORTEST_REPEAT=\"-2\" is not a whole number"},
      {{{"QORTEST_REPEAT", ""}}, "Error: QORTEST_REPEAT=\"\" is not a whole number"},
      {{{"QORTEST_REPEAT", "0x10"}}, "Error: QORTEST_REPEAT=\"0x10\" is not a whole number"},
      {{{"QORTEST_REPEAT", "99999999999999999999"}},
       "Error: QORTEST_REPEAT=\"99999999999999999999\" is too large"},
      {{{"QORTEST_SHUFFLE", "Random"}},
       "Error: QORTEST_SHUFFLE=\"Random\" is neither a whole number nor random"},
      {{{"QORTEST_SHUFFLE", "18446744073709551616"}},
       "Error: QORTEST_SHUFFLE=\"18446744073709551616\" is too large"},
      {{{"QORTEST_SHUFFLE", "1\n2"}},
       "Error: QORTEST_SHUFFLE=\"1\\n2\" is neither a whole number nor random"},
      {{{"QORTEST_JUNIT_XML", ""}}, "Error: QORTEST_JUNIT_XML=\"\" names no file"},
      {{{"XML_OUTPUT_FILE", ""}}, "Error: XML_OUTPUT_FILE=\"\" names no file"},
      {{{"QORTEST_REPORT_JUNIT", ""}, {"QORTEST_JUNIT_XML", "own.xml"}},
       "Error: QORTEST_REPORT_JUNIT=\"\" names no file"},
      {{{"QORTEST_REPORT_TAP", ""}}, "Error: QORTEST_REPORT_TAP=\"\" names no file"},
      {{{"TEST_PREMATURE_EXIT_FILE", ""}}, "Error: TEST_PREMATURE_EXIT_FILE=\"\" names no file"},
      {{{"TEST_SHARD_STATUS_FILE", ""}}, "Error: TEST_SHARD_STATUS_FILE=\"\" names no file"},
      {{{"QORTEST_ISOLATE", "yes"}}, "Error: QORTEST_ISOLATE=\"yes\" must be 0 or 1"},
      {{{"QORTEST_RETRIES", "101"}}, "Error: QORTEST_RETRIES=\"101\" must be from 0 to 100"},
      {{{"QORTEST_RETRIES", "-1"}}, "Error: QORTEST_RETRIES=\"-1\" is not a whole number"},
      {{{"QORTEST_LAST_FAILED", "yes"}}, "Error: QORTEST_LAST_FAILED=\"yes\" must be 0 or 1"},
      {{{"QORTEST_FAILED_FIRST", ""}}, "Error: QORTEST_FAILED_FIRST=\"\" must be 0 or 1"},
      {{{"QORTEST_CACHE_DIR", ""}}, "Error: QORTEST_CACHE_DIR=\"\" names no file"},
      {{{"QORTEST_JOBS", "0"}}, "Error: QORTEST_JOBS=\"0\" must be at least 1"},
      {{{"QORTEST_JOBS", "two"}}, "Error: QORTEST_JOBS=\"two\" is not a whole number"},
      {{{"QORTEST_TIMEOUT", "0"}}, "Error: QORTEST_TIMEOUT=\"0\" must be more than 0"},
      {{{"QORTEST_PROGRESS", "on"}}, "Error: QORTEST_PROGRESS=\"on\" is not a number of seconds"},
      {{{"QORTEST_PROGRESS", "0..0"}},
       "Error: QORTEST_PROGRESS=\"0..0\" is not a number of seconds"},
      {{{"QORTEST_PROGRESS", "86401"}},
       "Error: QORTEST_PROGRESS=\"86401\" is too large (at most 86400 seconds)"},
      {{{"QORTEST_TIMEOUT", "0.0"}}, "Error: QORTEST_TIMEOUT=\"0.0\" must be more than 0"},
      {{{"QORTEST_TIMEOUT", "0.0000000009"}},
       "Error: QORTEST_TIMEOUT=\"0.0000000009\" is below the clock's resolution (0.000000001 s)"},
      {{{"QORTEST_TIMEOUT", "-1"}}, "Error: QORTEST_TIMEOUT=\"-1\" is not a number of seconds"},
      {{{"QORTEST_TIMEOUT", "1s"}}, "Error: QORTEST_TIMEOUT=\"1s\" is not a number of seconds"},
      {{{"QORTEST_TIMEOUT", "."}}, "Error: QORTEST_TIMEOUT=\".\" is not a number of seconds"},
      {{{"QORTEST_TIMEOUT", ""}}, "Error: QORTEST_TIMEOUT=\"\" is not a number of seconds"},
      {{{"QORTEST_TIMEOUT", "1.2.3"}},
       "Error: QORTEST_TIMEOUT=\"1.2.3\" is not a number of seconds"},
      {{{"QORTEST_SKIPPED_STATUS", "1"}},
       "Error: QORTEST_SKIPPED_STATUS=\"1\" must be from 2 to 125"},
      {{{"QORTEST_SKIPPED_STATUS", "126"}},
       "Error: QORTEST_SKIPPED_STATUS=\"126\" must be from 2 to 125"},
      {{{"QORTEST_SKIPPED_STATUS", "99999999999999999999"}},
       "Error: QORTEST_SKIPPED_STATUS=\"99999999999999999999\" must be from 2 to 125"},
      {{{"QORTEST_SKIPPED_STATUS", "x"}},
       "Error: QORTEST_SKIPPED_STATUS=\"x\" is not a whole number"},
      {{{"QORTEST_TIMEOUT", "86401"}},
       "Error: QORTEST_TIMEOUT=\"86401\" is too large (at most 86400 seconds)"},
      // Two bad values: the first one read is named, alone.
      {{{"QORTEST_REPEAT", "0"}, {"QORTEST_JUNIT_XML", ""}},
       "Error: QORTEST_JUNIT_XML=\"\" names no file"},
  };
  for (const Row& row : rows) {
    // Uses read() because settingsOf() would fail on the very error that is expected. Comparing
    // the whole text also shows that no second line follows.
    EXPECT_EQ(read(row.variables).error, row.line + "\n");
  }
}

}  // namespace
