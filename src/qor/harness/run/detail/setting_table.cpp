// The table of settings. Each entry reads its own variable; the colour and the shard pair read
// their fallbacks with them, so that our own name wins while it is set. The report files' entries
// come from the registered formats, each format's variables read together.
#include "qor/harness/run/detail/setting_table.hpp"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "qor/harness/report/detail/file_formats.hpp"
#include "qor/harness/run/detail/test_tags.hpp"

namespace qor::harness {

namespace {

// All three colour variables are settled in this one entry. Any value of QORTEST_COLOR, an empty
// or unknown one included, keeps the other two from being consulted: with QORTEST_COLOR=auto and
// NO_COLOR=1 the choice is Terminal. The comparison is exact, so "Never" counts as unknown too.
void readColor(SettingReader& reader, Settings& settings) {
  if (const std::optional<std::string> color = reader.value("QORTEST_COLOR")) {
    settings.console.color = *color == "never"    ? ColorChoice::Never
                             : *color == "always" ? ColorChoice::Always
                                                  : ColorChoice::Terminal;
  } else if (reader.present("QORTEST_NO_COLOR")) {
    // Here existence is enough, so an empty QORTEST_NO_COLOR turns colour off, whereas an empty
    // NO_COLOR below does not.
    settings.console.color = ColorChoice::Never;
  } else {
    // The common convention: a non-empty NO_COLOR turns colour off.
    const std::optional<std::string> noColor = reader.value("NO_COLOR");
    settings.console.color =
        noColor && !noColor->empty() ? ColorChoice::Never : ColorChoice::Terminal;
  }
}

void readOutputLevel(SettingReader& reader, Settings& settings) {
  // Kept as text: the console parses it when it is built, where a bad level raises ValueError.
  settings.console.outputLevel = reader.value("QORTEST_OUTPUT_LVL");
}

void readShowDurations(SettingReader& reader, Settings& settings) {
  // Existence alone counts, whatever the text: QORTEST_SHOW_DURATIONS=0 switches the times on as
  // well. The other settings read through present() behave the same way.
  settings.console.showDurations = reader.present("QORTEST_SHOW_DURATIONS");
}

void readAbortOnError(SettingReader& reader, Settings& settings) {
  settings.abortOnError = reader.present("QORTEST_ABORT_ON_ERROR");
}

void readList(SettingReader& reader, Settings& settings) {
  // Every value asks for a listing, even an empty one. The two words only refine it, and at most
  // one of listExact and listTags ends up true; an unknown word gives the plain list.
  if (const std::optional<std::string> list = reader.value("QORTEST_LIST")) {
    settings.list = true;
    settings.listExact = *list == "exact";
    settings.listTags = *list == "tags";
  }
}

void readExact(SettingReader& reader, Settings& settings) {
  // Taken over unchecked: an empty value is stored as an empty selector, which differs from the
  // nullopt of an unset variable.
  settings.exactTest = reader.value("QORTEST_EXACT");
}

void readTags(SettingReader& reader, Settings& settings) {
  const std::optional<std::string> tags = reader.value("QORTEST_TAGS");
  if (!tags) {
    return;
  }
  std::string fault;
  // Parsed only to learn whether it is well formed: the resulting expression is dropped and the
  // text itself is what goes into the settings. An empty fault is the sign of success, so the
  // string must start out empty.
  TagExpression::parse(*tags, fault);
  if (!fault.empty()) {
    reader.refuse("QORTEST_TAGS", *tags,
                  "is not a tag expression ([a][b] both, [a],[b] either, ~[a] not)");
    return;
  }
  settings.tags = tags;
}

void readSection(SettingReader& reader, Settings& settings) {
  const std::optional<std::string> section = reader.value("QORTEST_SECTION");
  // An empty value is refused instead of being stored, so a section in the settings has at least
  // one character.
  if (section && section->empty()) {
    reader.refuse("QORTEST_SECTION", *section, "names no section");
    return;
  }
  // Reached when the variable is unset as well, and then assigns nullopt.
  settings.section = section;
}

// Unset, the summary stays the program's default, which the reader has put in the settings.
void readSummary(SettingReader& reader, Settings& settings) {
  // Any set value replaces the default. Words are matched exactly, so "Full", a typo or an empty
  // value falls through to the plain line and is not refused.
  if (const std::optional<std::string> summary = reader.value("QORTEST_SUMMARY")) {
    settings.summary = *summary == "off"      ? Summary::Off
                       : *summary == "full"   ? Summary::Closing
                       : *summary == "checks" ? Summary::LineWithChecks
                                              : Summary::Line;
  }
}

// "0", "0.0", ".0": a number of seconds that is none.
bool isZero(std::string_view text) {
  // Three conditions together: nothing but zeros and points, at least one zero (which rules out ""
  // and "."), and at most one point. Without a point both searches give npos and so agree, which
  // lets "00" pass; in "0.0.0" they find positions 1 and 3, so it is no number.
  return text.find_first_not_of("0.") == std::string_view::npos && text.find('0') != text.npos &&
         text.find('.') == text.rfind('.');
}

// Unset, the delay stays the program's default, which the reader has put in the settings.
void readProgress(SettingReader& reader, Settings& settings) {
  // Read as a Variable, not as bare text, because seconds() needs the name along with the value to
  // word a refusal.
  const Variable variable = reader.read("QORTEST_PROGRESS");
  if (!variable.text) {
    return;
  }
  if (*variable.text == "off") {
    // An empty optional means no progress line, while a delay of zero means one at once. The reset
    // is needed because the settings may already hold a default delay.
    settings.progressDelay.reset();
  } else if (isZero(*variable.text)) {
    // At once: the seconds of a time limit start above 0.
    settings.progressDelay = std::chrono::nanoseconds(0);
  } else if (const std::optional<Timeout> delay = reader.seconds(variable)) {
    // When seconds() gives nothing, this is skipped and the delay keeps the default it came with.
    settings.progressDelay = delay->limit;
  }
}

void readDurations(SettingReader& reader, Settings& settings) {
  // The least is 0 and not 1, since 0 has a meaning of its own: every test is listed. Unset stays
  // nullopt, so the two can be told apart.
  settings.slowestTests = reader.number(reader.read("QORTEST_DURATIONS"), 0);
}

void readFailIfNoTestSelected(SettingReader& reader, Settings& settings) {
  settings.failIfNoTestSelected = reader.present("QORTEST_FAIL_IF_NO_TEST_SELECTED");
}

// Each registered format's report, from the first of its variables that is set.
void readReportFiles(SettingReader& reader, Settings& settings) {
  // One call covers all formats, which is why just one entry of the table carries this function.
  // Each format adds at most one report file per call.
  for (const FileFormat& format : fileFormats()) {
    for (const FileFormatVariable& name : format.variables) {
      const Variable variable = reader.read(name.name);
      if (variable.text) {
        if (std::optional<std::string> path = reader.path(variable)) {
          settings.reportFiles.push_back(ReportFile{std::string(format.name), std::move(*path)});
        }
        // The search ends at the first variable that is set, whether or not its path was accepted.
        // A refused value is therefore not rescued by a later name of the same format, and the
        // later names are not even looked up.
        break;
      }
    }
  }
}

void readShard(SettingReader& reader, Settings& settings) {
  Variable total = reader.read("QORTEST_TOTAL_SHARDS");
  Variable index = reader.read("QORTEST_SHARD_INDEX");
  // The fallback replaces the pair as a whole and only when both of our own names are unset. With
  // QORTEST_TOTAL_SHARDS=4 and TEST_SHARD_INDEX=1, the index stays unset and shard() receives half
  // a pair; mixing the two sources could run the wrong shard unnoticed.
  if (!total.text && !index.text) {
    // Whole Variables are replaced, names included, so that shard() is given the names that were
    // really looked up.
    total = reader.read("TEST_TOTAL_SHARDS");
    index = reader.read("TEST_SHARD_INDEX");
  }
  settings.shard = reader.shard(total, index);
}

void readShuffle(SettingReader& reader, Settings& settings) {
  const std::optional<std::string> shuffle = reader.value("QORTEST_SHUFFLE");
  if (!shuffle) {
    return;
  }
  // wholeNumber() only classifies the text and refuses nothing, which leaves room for the word
  // "random" and for separate complaints: 18446744073709551615 is a seed, 18446744073709551616 is
  // too large, and "-1" is neither a number nor random.
  const WholeNumber seed = wholeNumber(*shuffle);
  if (*shuffle == "random") {
    // Only the wish for a seed is recorded; no seed is drawn here and shuffleSeed is left alone.
    settings.shuffleSeedFromClock = true;
  } else if (seed.kind == WholeNumber::Kind::Number) {
    settings.shuffleSeed = seed.value;
  } else if (seed.kind == WholeNumber::Kind::TooLarge) {
    reader.refuse("QORTEST_SHUFFLE", *shuffle, "is too large");
  } else {
    reader.refuse("QORTEST_SHUFFLE", *shuffle, "is neither a whole number nor random");
  }
}

// A switch of "0" or "1".
bool readSwitch(SettingReader& reader, const char* name) {
  const std::optional<std::string> value = reader.value(name);
  // Unset passes without complaint, but an empty value is refused like any other text that is not
  // a single 0 or 1.
  if (value && *value != "0" && *value != "1") {
    reader.refuse(name, *value, "must be 0 or 1");
  }
  // An empty optional never equals "1", so unset, "0" and a refused value all give false.
  return value == "1";
}

void readLastFailed(SettingReader& reader, Settings& settings) {
  settings.lastFailed = readSwitch(reader, "QORTEST_LAST_FAILED");
}

void readFailedFirst(SettingReader& reader, Settings& settings) {
  settings.failedFirst = readSwitch(reader, "QORTEST_FAILED_FIRST");
}

void readCacheFolder(SettingReader& reader, Settings& settings) {
  // The ".qor_cache" of the table is text for the help. It is not filled in here: the setting
  // takes just what path() returns.
  settings.cacheFolder = reader.path(reader.read("QORTEST_CACHE_DIR"));
}

void readRepeat(SettingReader& reader, Settings& settings) {
  // The least of 1 refuses a repeat of 0. The fallback of 1 covers both an unset and a refused
  // value, so the count stored here is at least 1.
  settings.repeat = reader.number(reader.read("QORTEST_REPEAT"), 1).value_or(1);
}

void readRetries(SettingReader& reader, Settings& settings) {
  // Each retry is a whole run of the test: a bound keeps a typo from running one for ever.
  settings.retries = reader.numberIn(reader.read("QORTEST_RETRIES"), 0, 100).value_or(0);
}

void readFlakyFails(SettingReader& reader, Settings& settings) {
  settings.flakyFails = reader.present("QORTEST_FLAKY_FAILS");
}

void readIsolate(SettingReader& reader, Settings& settings) {
  // Only "1" writes the setting; unset, "0" and a refused value leave it as it came.
  if (const std::optional<std::string> isolate = reader.value("QORTEST_ISOLATE")) {
    if (*isolate == "1") {
      settings.isolate = true;
    } else if (*isolate != "0") {
      reader.refuse("QORTEST_ISOLATE", *isolate, "must be 0 or 1");
    }
  }
}

void readJobs(SettingReader& reader, Settings& settings) {
  // No fallback is filled in, so an unset variable stays distinct from an explicit 1. A value of 0
  // is refused.
  settings.jobs = reader.number(reader.read("QORTEST_JOBS"), 1);
}

// The fallback is the limit the settings already hold, so the default in effect comes from
// Settings; the one in the table is for the help and has to be kept equal to it by hand.
void readOutputLimit(SettingReader& reader, Settings& settings) {
  // Room for a line of head and one of tail at the least.
  settings.outputLimit =
      reader.number(reader.read("QORTEST_OUTPUT_LIMIT"), 2).value_or(settings.outputLimit);
}

void readTimeout(SettingReader& reader, Settings& settings) {
  // Zero is refused here, since seconds() starts above 0; there is no special case for it as in
  // readProgress.
  settings.timeout = reader.seconds(reader.read("QORTEST_TIMEOUT"));
}

void readSkippedStatus(SettingReader& reader, Settings& settings) {
  // 0 and 1 are a pass and a failure; above 125 the shell's own statuses begin.
  if (const std::optional<std::uint64_t> status =
          reader.numberIn(reader.read("QORTEST_SKIPPED_STATUS"), 2, 125)) {
    // The accepted range, 2 to 125, fits an int, so the cast loses nothing. Otherwise the status
    // keeps its initial value.
    settings.skippedStatus = static_cast<int>(*status);
  }
}

void readShardStatusFile(SettingReader& reader, Settings& settings) {
  settings.shardStatusFile = reader.path(reader.read("TEST_SHARD_STATUS_FILE"));
}

void readPrematureExitFile(SettingReader& reader, Settings& settings) {
  settings.prematureExitFile = reader.path(reader.read("TEST_PREMATURE_EXIT_FILE"));
}

using enum SettingGroup;

// The order of the entries is the order of reading, so moving one can change which of two bad
// values is reported. The last three fields have defaults but are given by position: to reach
// NoFlag, QORTEST_NO_COLOR must spell out false and '\0' first. A null function marks a variable
// that another entry's function reads.
constexpr SettingDefinition BeforeReports[] = {
    {"QORTEST_OUTPUT_LVL", "PRINT_ALL|PRINT_FAILURES|PRINT_NONE", "PRINT_ALL",
     "which status lines the console prints: every test's, failed tests' only, or none", Console,
     readOutputLevel},
    {"QORTEST_COLOR", "always|never", "terminal",
     "colour always or never; any other value: when standard output is a terminal", Console,
     readColor},
    {"QORTEST_NO_COLOR", "set", "", "no colour (read only when QORTEST_COLOR is unset)", Console,
     nullptr, false, '\0', NoFlag},
    {"NO_COLOR", "<text>", "",
     "non-empty: no colour (read only when neither of the two above is set)", Console, nullptr},
    {"QORTEST_SHOW_DURATIONS", "set", "", "end each test's status line with its time", Console,
     readShowDurations, false, 'd'},
    {"QORTEST_ABORT_ON_ERROR", "set", "", "stop with status 1 at the first failure", Run,
     readAbortOnError, false, 'a'},
    {"QORTEST_LIST", "<any>|exact|tags", "",
     "list the selected tests as suite::test in run order (exact: after their selectors; tags: "
     "their tags with counts); run none",
     Selection, readList, false, 'l'},
    {"QORTEST_EXACT", "<selector>", "",
     "run only the test of this exact selector: suite and test percent-encoded, joined by ::",
     Selection, readExact, true},
    {"QORTEST_TAGS", "<expression>", "",
     "run only tests whose tags match: [a][b] both, [a],[b] either, ~[a] not; [.x] names hidden "
     "ones",
     Selection, readTags, true, 't'},
    {"QORTEST_SECTION", "<path>", "",
     "in each test run only this path of sections, written \"outer / inner\" (a / in a name as "
     "\\/), and the code around it",
     Selection, readSection, false, 'c'},
    {"QORTEST_SUMMARY", "<any>|checks|full|off", "",
     "what ends each run's report: full: the counts, the time and each failed test's flag that "
     "reruns it (the default where flags are taken); off: nothing; checks: the line \"N passed, M "
     "failed, C checks\"; any other: that line without the checks",
     Reports, readSummary},
    {"QORTEST_PROGRESS", "<seconds>|off", "",
     "on a terminal, a line of the run's progress rewritten in place once a run has lasted this "
     "long (1 by default where flags are taken; 0: at once); off: none",
     Console, readProgress},
    {"QORTEST_DURATIONS", "<n>", "",
     "after each run's report, its n slowest tests with their times (0: every test)", Reports,
     readDurations},
    {"QORTEST_FAIL_IF_NO_TEST_SELECTED", "set", "",
     "a run that selects no test says so on stderr and exits with 1", Run,
     readFailIfNoTestSelected},
};

// The report files' entries go here, then these.
constexpr SettingDefinition AfterReports[] = {
    {"QORTEST_TOTAL_SHARDS", "<n>", "",
     "run the selected tests at positions k (from 0) with k mod n = QORTEST_SHARD_INDEX", Selection,
     readShard, true},
    {"QORTEST_SHARD_INDEX", "<i>", "", "this run's shard, from 0 and below QORTEST_TOTAL_SHARDS",
     Selection, nullptr, true},
    {"QORTEST_SHUFFLE", "<seed>|random", "",
     "run each suite's tests in an order fixed by the seed; random draws one and prints it",
     Selection, readShuffle, true},
    {"QORTEST_LAST_FAILED", "0|1", "0",
     "1: run only the tests that failed when last run (every selected test when none did)",
     Selection, readLastFailed, true},
    {"QORTEST_FAILED_FIRST", "0|1", "0", "1: run the tests that failed when last run first",
     Selection, readFailedFirst, true},
    {"QORTEST_CACHE_DIR", "<path>", ".qor_cache",
     "the folder of each program's list of failed tests, for the two above", Selection,
     readCacheFolder},
    {"QORTEST_REPEAT", "<n>", "1", "run the selection n times, each with its full report", Run,
     readRepeat},
    {"QORTEST_RETRIES", "<n>", "0",
     "run a failed test again, up to n times (0 to 100); one that then passes is flaky", Run,
     readRetries},
    {"QORTEST_FLAKY_FAILS", "set", "", "a flaky test fails the run (exit status 1)", Run,
     readFlakyFails},
    {"QORTEST_ISOLATE", "0|1", "0", "1: run each test in a fresh process of its own", Processes,
     readIsolate},
    {"QORTEST_JOBS", "<n>", "", "run the tests in n worker processes (fresh ones if isolated)",
     Processes, readJobs, false, 'j'},
    {"QORTEST_OUTPUT_LIMIT", "<bytes>", "65536",
     "show at most this much of a test's captured output: its head and its tail", Processes,
     readOutputLimit},
    {"QORTEST_TIMEOUT", "<seconds>", "",
     "a test that runs longer (0 < seconds <= 86400) fails, showing where it was", Processes,
     readTimeout},
    {"QORTEST_SKIPPED_STATUS", "<n>", "",
     "exit with n (2 to 125) when every selected test was skipped and none failed", Run,
     readSkippedStatus},
};

// The runners' spellings of report files go here, then these.
constexpr SettingDefinition RunnerConventions[] = {
    {"TEST_TOTAL_SHARDS", "<n>", "", "as QORTEST_TOTAL_SHARDS, when neither of that pair is set",
     Runner, nullptr, true},
    {"TEST_SHARD_INDEX", "<i>", "", "as QORTEST_SHARD_INDEX, when neither of that pair is set",
     Runner, nullptr, true},
    {"TEST_SHARD_STATUS_FILE", "<path>", "",
     "created at start, to tell the runner that sharding is understood", Runner,
     readShardStatusFile},
    {"TEST_PREMATURE_EXIT_FILE", "<path>", "",
     "created at start, removed at a normal end: a crash is told apart from a pass", Runner,
     readPrematureExitFile},
};

// The report files' entries: each format's variables in the group they belong to, the first of
// all reading every format's.
std::vector<SettingDefinition> reportEntries(bool runnerConventions) {
  // The entries hold views of each format's name and help, so that text must outlive the table
  // built from them.
  std::vector<SettingDefinition> entries;
  for (const FileFormat& format : fileFormats()) {
    // Tracks the first variable of the format as a whole, not the first one of the kind being
    // collected.
    bool first = true;
    for (const FileFormatVariable& variable : format.variables) {
      if (variable.runnerConvention == runnerConventions) {
        // True only for the first entry pushed by the call for our own names, and for none in the
        // runners' call. A second entry with readReportFiles would add every report file twice.
        const bool readsAll = !runnerConventions && entries.empty();
        // A format's later names stand in for its first, whose flag is the format's.
        entries.push_back({variable.name, "<path>", "", variable.help,
                           runnerConventions ? Runner : Reports,
                           readsAll ? readReportFiles : nullptr, true, '\0',
                           first ? std::string_view{} : NoFlag});
      }
      // Cleared for skipped variables too. If a format lists its own name first and a runner's
      // second, the runners' call skips the first and still gives the second NoFlag.
      first = false;
    }
  }
  return entries;
}

// Joins five blocks: ours before the reports, our report names, ours after them, the runners'
// report names, and the runners' remaining conventions. This sequence is also the order of
// reading, so a bad value under one of our names is reported ahead of a bad one in a runner's
// entry.
std::vector<SettingDefinition> wholeTable() {
  std::vector<SettingDefinition> table(std::begin(BeforeReports), std::end(BeforeReports));
  // Kept in a named vector because insert() needs both iterators from the same object; two
  // separate calls would give iterators of two different vectors.
  const std::vector<SettingDefinition> reports = reportEntries(false);
  table.insert(table.end(), reports.begin(), reports.end());
  table.insert(table.end(), std::begin(AfterReports), std::end(AfterReports));
  const std::vector<SettingDefinition> runnerReports = reportEntries(true);
  table.insert(table.end(), runnerReports.begin(), runnerReports.end());
  table.insert(table.end(), std::begin(RunnerConventions), std::end(RunnerConventions));
  return table;
}

}  // namespace

std::span<const SettingDefinition> settingTable() {
  // Built once, and the language makes concurrent first calls wait for it. The returned span
  // points into this vector, which is not changed afterwards, so the span stays valid after the
  // call.
  static const std::vector<SettingDefinition> table = wholeTable();
  return table;
}

std::string flagName(const SettingDefinition& setting) {
  // Must come before the test for a declared flag: NoFlag is itself a non-empty text and would
  // otherwise be returned as the flag "(none)".
  if (setting.flag == NoFlag) {
    return {};
  }
  if (!setting.flag.empty()) {
    return std::string(setting.flag);
  }
  constexpr std::string_view OwnPrefix = "QORTEST_";
  // Names without our prefix get no flag, which is why NO_COLOR and the TEST_ entries need no
  // NoFlag. The check also guarantees that substr() below starts within the name.
  if (!setting.name.starts_with(OwnPrefix)) {
    return {};
  }
  std::string name;
  for (const char c : setting.name.substr(OwnPrefix.size())) {
    // Plain ASCII arithmetic, independent of the locale; digits and other characters pass
    // unchanged. QORTEST_OUTPUT_LVL becomes "output-lvl".
    name += c == '_' ? '-' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name;
}

std::string_view settingGroupName(SettingGroup group) noexcept {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // group added without a name.
  switch (group) {
    case Console:
      return "The console report";
    case Selection:
      return "Selection and order";
    case Run:
      return "The run";
    case Processes:
      return "Processes and time limits";
    case Reports:
      return "Reports";
    case Runner:
      return "Outside test runners";
  }
  // Reached only by a value that matches none of the cases.
  return "";
}

}  // namespace qor::harness
