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

// Names of this file that system headers may define as macros, set aside until its end (a
// macro checked before #undef does not count as unused).
#pragma push_macro("Always")
#ifdef Always
#undef Always
#endif
#pragma push_macro("Never")
#ifdef Never
#undef Never
#endif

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

struct Settings {
  // The console report.
  ConsoleSettings console;
  // Selection and order.
  std::vector<std::string> filters;          // the command line after the program name
  std::optional<std::string> exactTest;      // QORTEST_EXACT: one test's exact selector
  std::optional<Shard> shard;                // the QORTEST_ pair, else the TEST_ pair
  std::optional<std::uint64_t> shuffleSeed;  // QORTEST_SHUFFLE: a number, or random
  bool shuffleSeedFromClock = false;         // QORTEST_SHUFFLE=random, until start-up draws
  // The run.
  bool abortOnError = false;          // QORTEST_ABORT_ON_ERROR present
  bool list = false;                  // QORTEST_LIST present
  bool listExact = false;             // QORTEST_LIST=exact
  std::uint64_t repeat = 1;           // QORTEST_REPEAT
  bool summary = false;               // QORTEST_SUMMARY present
  bool failIfNoTestSelected = false;  // QORTEST_FAIL_IF_NO_TEST_SELECTED present
  // Isolation: each test in a process of its own, up to `jobs` at once.
  bool isolate = false;            // QORTEST_ISOLATE=1, or QORTEST_JOBS set
  std::uint64_t jobs = 1;          // QORTEST_JOBS
  std::optional<Timeout> timeout;  // QORTEST_TIMEOUT
  // The exit status of a run whose every selected test was skipped, for runners that tell a
  // skipped test by its status (CTest's SKIP_RETURN_CODE).
  std::optional<int> skippedStatus;  // QORTEST_SKIPPED_STATUS, 2 to 125
  // Files, as absolute paths (resolved against the starting directory).
  std::vector<ReportFile> reportFiles;           // QORTEST_REPORT_<FORMAT>, in the table's order
  std::optional<std::string> shardStatusFile;    // TEST_SHARD_STATUS_FILE
  std::optional<std::string> prematureExitFile;  // TEST_PREMATURE_EXIT_FILE
};

}  // namespace qor::harness

#pragma pop_macro("Never")
#pragma pop_macro("Always")
