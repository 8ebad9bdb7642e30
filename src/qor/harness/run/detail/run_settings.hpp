// The run's settings beyond the console report, read once from the environment at start-up:
// listing, JUnit XML, sharding, shuffling, repetition, the summary line, the no-selection
// failure, and the conventions of outside test runners (XML_OUTPUT_FILE, TEST_TOTAL_SHARDS,
// TEST_SHARD_INDEX, TEST_SHARD_STATUS_FILE, TEST_PREMATURE_EXIT_FILE).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qor::harness {

// Run only the selected tests at positions k (from 0, in run order) with k % total == index.
struct Shard {
  std::uint64_t total = 1;
  std::uint64_t index = 0;
};

struct RunSettings {
  bool list = false;                             // QORTEST_LIST present
  std::optional<std::string> junitPath;          // QORTEST_JUNIT_XML, else XML_OUTPUT_FILE
  std::optional<Shard> shard;                    // the QORTEST_ pair, else the TEST_ pair
  std::optional<std::uint64_t> shuffleSeed;      // QORTEST_SHUFFLE: a number, or random
  bool shuffleSeedFromClock = false;             // QORTEST_SHUFFLE=random
  std::uint64_t repeat = 1;                      // QORTEST_REPEAT
  bool summary = false;                          // QORTEST_SUMMARY present
  bool failIfNoTestSelected = false;             // QORTEST_FAIL_IF_NO_TEST_SELECTED present
  std::optional<std::string> shardStatusFile;    // TEST_SHARD_STATUS_FILE
  std::optional<std::string> prematureExitFile;  // TEST_PREMATURE_EXIT_FILE
};

// The settings, or the one line (with its "\n") that names the refused variable and value.
struct ParsedRunSettings {
  RunSettings settings;
  std::string error;
};

// A variable's value, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Reads every setting through lookup; the first bad value (a non-number, a negative number, a
// total of 0, an index not below the total, half of a shard pair, a repeat below 1, a seed
// that is neither a number nor "random", an empty path) gives the error line. A "random" seed
// is left for the caller to draw, so that reading stays a pure function of the environment.
ParsedRunSettings parseRunSettings(const EnvironmentLookup& lookup);

// The process environment, as a lookup.
std::optional<std::string> processEnvironment(const char* name);

// The settings this program runs with: defaults (the console report alone) until
// initRunSettings has read them.
const RunSettings& runSettings() noexcept;

// Start-up step of a test program: reads the settings, draws a random seed from the clock and
// prints "shuffle seed: N" on stderr, creates the runner's shard status and premature-exit
// files. A refused value or a file that cannot be created prints one line on stderr and ends
// the process with status 1 before anything runs.
void initRunSettings();

// The program's normal end: removes the premature-exit file, so that the runner can tell this
// end from a crash. Returns the line for stderr when the file cannot be removed, else "".
std::string finishRunSettings();

// Back to defaults; for tests that run the harness again in one process.
void resetRunSettings();

}  // namespace qor::harness
