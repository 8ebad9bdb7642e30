// Reading the run's settings: each variable looked up by name, numbers as plain decimal digits
// only, the QORTEST_ names first and the outside runner's names when those are unset.
#include "qor/harness/run/detail/run_settings.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "qor/harness/check/operand_text.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

namespace {

// The one object that runSettings, initRunSettings, finishRunSettings and resetRunSettings share.
// As a function's static it is made at first use, so code that runs before main can ask for it
// too. Nothing here locks later changes.
RunSettings& currentSettings() noexcept {
  static RunSettings settings;
  return settings;
}

// "Error: NAME=\"value\" <complaint>\n"; the value escaped, so that the message stays one line.
std::string badValue(const char* name, std::string_view value, std::string_view complaint) {
  std::string line = "Error: ";
  line += name;
  line += '=';
  ValueText(&line).quoted(value);
  line += ' ';
  line += complaint;
  line += '\n';
  return line;
}

// Decimal digits only: no sign, no spaces, no base prefix, at most UINT64_MAX.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
  // Without this test an empty text would pass the loop untouched and read as 0.
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before it can happen. The maximum is 18446744073709551615: after
    // 1844674407370955161 the digit 5 still fits, while for the digit 6 the bound drops to
    // 1844674407370955160 and the text is refused.
    if (value > (Max - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

// Looks variables up and keeps the first complaint. Once error is set, number, path and shard
// return nothing and leave it alone, so a caller can read every variable in a row and check error
// once at the end.
class Reader {
 public:
  explicit Reader(const EnvironmentLookup& lookup) : lookup_(lookup) {}

  bool failed() const noexcept { return !error.empty(); }

  bool present(const char* name) const { return lookup_(name).has_value(); }
  std::optional<std::string> value(const char* name) const { return lookup_(name); }

  // Nothing is returned both for an unset variable and for a bad one; only error tells them apart.
  std::optional<std::uint64_t> number(const char* name, std::uint64_t least) {
    const std::optional<std::string> text = lookup_(name);
    if (!text || failed()) {
      return std::nullopt;
    }
    const std::optional<std::uint64_t> parsed = wholeNumber(*text);
    if (!parsed) {
      error = badValue(name, *text, "is not a whole number");
    } else if (*parsed < least) {
      error = badValue(name, *text, least == 1 ? "must be at least 1" : "is too small");
    }
    return failed() ? std::nullopt : parsed;
  }

  // An unset variable is fine, but one set to the empty string is a fault.
  std::optional<std::string> path(const char* name) {
    std::optional<std::string> text = lookup_(name);
    if (text && text->empty() && !failed()) {
      error = badValue(name, *text, "names no file");
    }
    return failed() ? std::nullopt : text;
  }

  // Both of a pair, or neither.
  std::optional<Shard> shard(const char* totalName, const char* indexName) {
    const bool hasTotal = present(totalName);
    const bool hasIndex = present(indexName);
    if (!hasTotal && !hasIndex) {
      return std::nullopt;
    }
    // When an earlier fault is held, half a pair falls through to the calls of number, which then
    // return nothing.
    if (hasTotal != hasIndex && !failed()) {
      const char* given = hasTotal ? totalName : indexName;
      const char* missing = hasTotal ? indexName : totalName;
      error = badValue(given, *lookup_(given), std::string("is set without ") + missing);
      return std::nullopt;
    }
    // The least total of 1 matters beyond the message: planRun takes a position modulo the total,
    // and 0 would divide by zero.
    const std::optional<std::uint64_t> total = number(totalName, 1);
    const std::optional<std::uint64_t> index = number(indexName, 0);
    if (!total || !index) {
      return std::nullopt;
    }
    // Indexes count from 0, so a total of 4 allows 0 to 3.
    if (*index >= *total) {
      error =
          badValue(indexName, *lookup_(indexName),
                   std::string("must be below ") + totalName + " (" + *lookup_(totalName) + ")");
      return std::nullopt;
    }
    return Shard{*total, *index};
  }

  // Public because parseRunSettings writes the shuffle complaint into it and moves the text out at
  // the end.
  std::string error;

 private:
  // A reference, so the lookup must outlive the reader.
  const EnvironmentLookup& lookup_;
};

// Creates path if it does not exist, empty; keeps it as it is otherwise.
std::string touchFile(const char* variable, const std::string& path) {
  // There is no O_TRUNC, so what an existing file holds survives. Opening for writing means that
  // an existing file without write permission is refused as well.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Copied at once, since building the message may change errno.
    const int error = errno;
    return badValue(variable, path, std::string("cannot be created: ") + std::strerror(error));
  }
  ::close(fd);
  return {};
}

// The process id goes into the upper half, so that two processes reading the same clock value
// still get different seeds.
std::uint64_t seedFromClock() noexcept {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) ^
         (static_cast<std::uint64_t>(::getpid()) << 32);
}

[[noreturn]] void refuse(const std::string& line) {
  runtime::showErrorMessage2(line);
  runtime::quit(1);
}

}  // namespace

// Changes no process state and reads only through lookup. After a fault the settings may be half
// filled, so a caller must look at error before using them.
ParsedRunSettings parseRunSettings(const EnvironmentLookup& lookup) {
  Reader reader(lookup);
  RunSettings settings;
  // Being set is what counts for these three, whatever the value: "0" or an empty string turns
  // them on too.
  settings.list = reader.present("QORTEST_LIST");
  settings.summary = reader.present("QORTEST_SUMMARY");
  settings.failIfNoTestSelected = reader.present("QORTEST_FAIL_IF_NO_TEST_SELECTED");

  // Chosen by presence, so an empty QORTEST_JUNIT_XML is a fault and does not fall back to
  // XML_OUTPUT_FILE.
  settings.junitPath = reader.present("QORTEST_JUNIT_XML") ? reader.path("QORTEST_JUNIT_XML")
                                                           : reader.path("XML_OUTPUT_FILE");

  // One name of the pair is enough to choose it, and the pairs never mix: QORTEST_TOTAL_SHARDS
  // with only TEST_SHARD_INDEX beside it is refused as lacking QORTEST_SHARD_INDEX.
  const bool ownShardPair =
      reader.present("QORTEST_TOTAL_SHARDS") || reader.present("QORTEST_SHARD_INDEX");
  settings.shard = ownShardPair ? reader.shard("QORTEST_TOTAL_SHARDS", "QORTEST_SHARD_INDEX")
                                : reader.shard("TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX");

  if (const std::optional<std::string> shuffle = reader.value("QORTEST_SHUFFLE")) {
    if (*shuffle == "random") {
      // Only marks the wish; initRunSettings draws the seed, which keeps the parsing free of the
      // clock.
      settings.shuffleSeedFromClock = true;
    } else if (const std::optional<std::uint64_t> seed = wholeNumber(*shuffle)) {
      // 0 is a seed like any other: planRun shuffles whenever the optional holds a value.
      settings.shuffleSeed = seed;
    } else if (!reader.failed()) {
      reader.error = badValue("QORTEST_SHUFFLE", *shuffle, "is neither a whole number nor random");
    }
  }

  if (const std::optional<std::uint64_t> repeat = reader.number("QORTEST_REPEAT", 1)) {
    settings.repeat = *repeat;
  }

  settings.shardStatusFile = reader.path("TEST_SHARD_STATUS_FILE");
  settings.prematureExitFile = reader.path("TEST_PREMATURE_EXIT_FILE");
  return {std::move(settings), std::move(reader.error)};
}

// A variable set to nothing comes back as an empty string, not as nullopt, so it counts as
// present.
std::optional<std::string> processEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

const RunSettings& runSettings() noexcept { return currentSettings(); }

void initRunSettings() {
  QOR_FRAME();
  ParsedRunSettings parsed = parseRunSettings(processEnvironment);
  // Checked before anything is stored or any file is touched, so a bad value leaves no trace but
  // its message.
  if (!parsed.error.empty()) {
    refuse(parsed.error);
  }
  RunSettings& settings = currentSettings();
  settings = std::move(parsed.settings);
  if (settings.shuffleSeedFromClock) {
    settings.shuffleSeed = seedFromClock();
    // Printed so that the order can be had again by giving this number as QORTEST_SHUFFLE.
    runtime::showErrorMessage2("shuffle seed: " + std::to_string(*settings.shuffleSeed) + "\n");
  }
  // The runner asks whether sharding is understood, whether or not it shards this run.
  if (settings.shardStatusFile) {
    const std::string error = touchFile("TEST_SHARD_STATUS_FILE", *settings.shardStatusFile);
    if (!error.empty()) {
      refuse(error);
    }
  }
  // Comes last, so a refusal above ends the process before this file is made. From here it stays
  // until finishRunSettings removes it.
  if (settings.prematureExitFile) {
    const std::string error = touchFile("TEST_PREMATURE_EXIT_FILE", *settings.prematureExitFile);
    if (!error.empty()) {
      refuse(error);
    }
  }
}

std::string finishRunSettings() {
  const RunSettings& settings = currentSettings();
  // The order of the operands matters: errno is read only right after unlink has failed. A file
  // that is already gone counts as removed.
  if (!settings.prematureExitFile || ::unlink(settings.prematureExitFile->c_str()) == 0 ||
      errno == ENOENT) {
    return {};
  }
  const int error = errno;
  return badValue("TEST_PREMATURE_EXIT_FILE", *settings.prematureExitFile,
                  std::string("cannot be removed: ") + std::strerror(error));
}

// Assigns to the shared object, so references from runSettings stay valid and see the defaults.
// Files on disk are left alone, and the path of the premature-exit file is forgotten.
void resetRunSettings() { currentSettings() = RunSettings{}; }

}  // namespace qor::harness
