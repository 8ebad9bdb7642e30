// The run's settings as one value: every QORTEST_ variable, the conventions of outside test
// runners and the command-line filters, read together at the program's start
// (detail/settings_reader.hpp). Formatters are built from it and handed it with the run's events;
// nothing else in the harness reads the environment.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qor/harness/report/console_settings.hpp"

namespace qor::harness {

// Run only the selected tests at positions k (from 0, in run order) with k % total == index.
struct Shard {
  std::uint64_t total = 1;
  std::uint64_t index = 0;
};

// QORTEST_TIMEOUT: how long a test may run, and the value as given, for the report.
struct Timeout {
  std::chrono::nanoseconds limit{0};
  std::string text;
};

// A report written to a file: its format's registered name ("JUNIT", "TAP") and the path.
struct ReportFile {
  std::string format;
  std::string path;
  bool operator==(const ReportFile&) const = default;
};

// What closes each run's report (QORTEST_SUMMARY).
// Unset, it is the closing summary on a program that takes flags and none elsewhere.
enum class Summary : std::uint8_t {
  Off,             // none
  Line,            // "N passed, M failed": any value but the ones below
  LineWithChecks,  // checks: the line, then ", C checks"
  Closing,         // full: the counts and time, then every failed test by the flag that reruns it
};

// How a program reads its command line. test_radar_lock takes every argument as a filter; a
// program on qor::harness_main also takes flags for the settings, answers --help, and closes each
// run's report with a summary unless told otherwise.
enum class CommandLineStyle : std::uint8_t { Filters, Flags };

struct Settings {
  // The console report.
  ConsoleSettings console;
  // Selection and order.
  std::vector<std::string> filters;          // the command line after the program name
  std::optional<std::string> exactTest;      // QORTEST_EXACT: one test's exact selector
  std::optional<std::string> tags;           // QORTEST_TAGS: a tag expression, checked at start
  std::optional<std::string> section;        // QORTEST_SECTION: the one path of sections to run
  std::optional<Shard> shard;                // the QORTEST_ pair, else the TEST_ pair
  std::optional<std::uint64_t> shuffleSeed;  // QORTEST_SHUFFLE: a number, or random
  bool shuffleSeedFromClock = false;         // QORTEST_SHUFFLE=random, until start-up draws
  bool lastFailed = false;                   // QORTEST_LAST_FAILED=1: the last failed tests only
  bool failedFirst = false;                  // QORTEST_FAILED_FIRST=1: the last failed tests first
  // The run.
  bool abortOnError = false;       // QORTEST_ABORT_ON_ERROR present
  bool list = false;               // QORTEST_LIST present
  bool listExact = false;          // QORTEST_LIST=exact
  bool listTags = false;           // QORTEST_LIST=tags
  std::uint64_t repeat = 1;        // QORTEST_REPEAT
  Summary summary = Summary::Off;  // QORTEST_SUMMARY
  // QORTEST_PROGRESS: how long a run goes before a terminal shows its progress line; none: never.
  // Unset, 1 s on a program that takes flags and none elsewhere.
  std::optional<std::chrono::nanoseconds> progressDelay;
  // QORTEST_DURATIONS: after each run, its n slowest tests with their times (0: every test).
  std::optional<std::uint64_t> slowestTests;
  bool failIfNoTestSelected = false;  // QORTEST_FAIL_IF_NO_TEST_SELECTED present
  std::uint64_t retries = 0;          // QORTEST_RETRIES: runs again of a failed test
  bool flakyFails = false;            // QORTEST_FLAKY_FAILS present: a flaky test fails the run
  // Processes: with either set, the tests run in processes other than this one, up to `jobs`
  // at once: a fresh process per test when `isolate`, else long-lived workers.
  bool isolate = false;               // QORTEST_ISOLATE=1
  std::optional<std::uint64_t> jobs;  // QORTEST_JOBS
  std::optional<Timeout> timeout;     // QORTEST_TIMEOUT
  // The most bytes of a test's captured output that a report shows: its head and its tail.
  std::uint64_t outputLimit = 65536;  // QORTEST_OUTPUT_LIMIT
  // The exit status of a run whose every selected test was skipped, for runners that tell a
  // skipped test by its status (CTest's SKIP_RETURN_CODE).
  std::optional<int> skippedStatus;  // QORTEST_SKIPPED_STATUS, 2 to 125
  // Files, as absolute paths (resolved against the starting directory).
  std::vector<ReportFile> reportFiles;           // QORTEST_REPORT_<FORMAT>, in the table's order
  std::optional<std::string> shardStatusFile;    // TEST_SHARD_STATUS_FILE
  std::optional<std::string> prematureExitFile;  // TEST_PREMATURE_EXIT_FILE
  std::optional<std::string> cacheFolder;        // QORTEST_CACHE_DIR; .qor_cache when unset
  // How the command line was read, for what a report says to type.
  CommandLineStyle commandLine = CommandLineStyle::Filters;
};

}  // namespace qor::harness
