// Fuzzes the reading of the run's settings. Input: a mask of the variables that are set (seven
// bits a byte, in the order of Variables below; bit 7 says another byte follows), then their
// values by position, the starting directory and the command-line arguments, all separated by
// NUL bytes. readSettings over a map holding those variables must ask for no other name and give
// what a model of each variable's documented rule gives, or exactly the model's line for the
// first bad value. The output level is then parsed (parseEnum, defaultConsoleFormatter) against
// a model of the level names: the level, or ValueError "Invalid enum value: <value>".
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"
#include "qor/harness/report/console_formatter.hpp"
#include "qor/harness/report/console_settings.hpp"
#include "qor/harness/run/detail/setting_table.hpp"
#include "qor/harness/run/detail/settings_reader.hpp"
#include "qor/harness/run/settings.hpp"
#include "qor/runtime/exceptions.hpp"

namespace {

using qor::fuzz::require;
using qor::harness::ColorChoice;
using qor::harness::OutputLevel;
using qor::harness::Settings;
using qor::harness::Shard;

// Every variable the reader reads. The first four keep the meaning of the older one-byte mask.
constexpr std::string_view Variables[] = {
    "QORTEST_COLOR",
    "QORTEST_NO_COLOR",
    "QORTEST_OUTPUT_LVL",
    "QORTEST_ABORT_ON_ERROR",
    "NO_COLOR",
    "QORTEST_LIST",
    "QORTEST_EXACT",
    "QORTEST_SUMMARY",
    "QORTEST_FAIL_IF_NO_TEST_SELECTED",
    "QORTEST_JUNIT_XML",
    "XML_OUTPUT_FILE",
    "QORTEST_TOTAL_SHARDS",
    "QORTEST_SHARD_INDEX",
    "TEST_TOTAL_SHARDS",
    "TEST_SHARD_INDEX",
    "QORTEST_SHUFFLE",
    "QORTEST_REPEAT",
    "TEST_SHARD_STATUS_FILE",
    "TEST_PREMATURE_EXIT_FILE",
    "QORTEST_ISOLATE",
    "QORTEST_JOBS",
    "QORTEST_OUTPUT_LIMIT",
    "QORTEST_TIMEOUT",
    "QORTEST_SKIPPED_STATUS",
    // Later ones at the end, so that the corpus keeps its meaning.
    "QORTEST_TAGS",
    "QORTEST_SECTION",
    "QORTEST_REPORT_JUNIT",
    "QORTEST_REPORT_TAP",
    "QORTEST_RETRIES",
    "QORTEST_FLAKY_FAILS",
    "QORTEST_LAST_FAILED",
    "QORTEST_FAILED_FIRST",
    "QORTEST_CACHE_DIR",
    "QORTEST_SHOW_DURATIONS",
    "QORTEST_DURATIONS",
    "QORTEST_PROGRESS",
};
constexpr std::size_t VariableCount = std::size(Variables);
constexpr std::size_t MaxArguments = 3;
// Inputs without a starting-directory field are read from here.
constexpr std::string_view DefaultStartDirectory = "/start";

using Environment = std::map<std::string, std::string, std::less<>>;

std::optional<std::string> valueOf(const Environment& environment, std::string_view name) {
  const auto found = environment.find(name);
  return found == environment.end() ? std::nullopt : std::optional(found->second);
}

// ---- The model

// The level a text names: "P", then the rest with "_" skipped and A-Z read as a-z spelling
// "rintall", "rintfailures" or "rintnone"; anything else names no level.
std::optional<OutputLevel> modelLevel(std::string_view text) {
  struct Name {
    std::string_view rest;
    OutputLevel level;
  };
  constexpr Name Names[] = {{"rintall", OutputLevel::PRINT_ALL},
                            {"rintfailures", OutputLevel::PRINT_FAILURES},
                            {"rintnone", OutputLevel::PRINT_NONE}};
  if (text.empty() || text[0] != 'P') {
    return std::nullopt;
  }
  for (const Name& name : Names) {
    std::size_t matched = 0;
    bool fits = true;
    for (std::size_t i = 1; i < text.size() && fits; ++i) {
      char c = text[i];
      if (c == '_') {
        continue;
      }
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c + ('a' - 'A'));
      }
      fits = matched < name.rest.size() && name.rest[matched] == c;
      ++matched;
    }
    if (fits && matched == name.rest.size()) {
      return name.level;
    }
  }
  return std::nullopt;
}

// QORTEST_COLOR decides when set ("never", "always", anything else the terminal); else a set
// QORTEST_NO_COLOR, whatever its value, turns colour off; else a non-empty NO_COLOR does.
ColorChoice modelColor(const Environment& environment) {
  if (const std::optional<std::string> color = valueOf(environment, "QORTEST_COLOR")) {
    return *color == "never"    ? ColorChoice::Never
           : *color == "always" ? ColorChoice::Always
                                : ColorChoice::Terminal;
  }
  if (valueOf(environment, "QORTEST_NO_COLOR")) {
    return ColorChoice::Never;
  }
  const std::optional<std::string> noColor = valueOf(environment, "NO_COLOR");
  return noColor && !noColor->empty() ? ColorChoice::Never : ColorChoice::Terminal;
}

// The value as the error line quotes it: in double quotes, \" \\ \n \t, \xNN in upper case for
// the other ASCII control bytes and for each byte that starts no well-formed UTF-8 sequence;
// well-formed sequences past ASCII stay as they are.
std::string modelQuoted(std::string_view bytes) {
  constexpr std::string_view Hex = "0123456789ABCDEF";
  std::string out = "\"";
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const auto decoded = qor::fuzz::decodeUtf8(bytes, i);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F || !decoded) {
      out += "\\x";
      out += Hex[byte / 16];
      out += Hex[byte % 16];
    } else {
      out.append(bytes.substr(i, decoded->second));
      i += decoded->second;
      continue;
    }
    ++i;
  }
  return out + "\"";
}

// The first complaint made, as its one line; later ones are dropped.
struct Complaints {
  std::string line;

  void add(std::string_view name, std::string_view value, std::string_view complaint) {
    if (line.empty()) {
      line = "Error: " + std::string(name) + "=" + modelQuoted(value) + " " +
             std::string(complaint) + "\n";
    }
  }
};

enum class NumberText : std::uint8_t { Number, NotANumber, TooLarge };

struct ModelNumber {
  NumberText kind = NumberText::NotANumber;
  std::uint64_t value = 0;
};

// Decimal digits only. Too large is decided on the digits without their leading zeros, compared
// as text with 2^64 - 1, so no arithmetic can overflow on the way.
ModelNumber modelNumber(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return {};
  }
  constexpr std::string_view Greatest = "18446744073709551615";
  const std::size_t firstSignificant = text.find_first_not_of('0');
  const std::string_view digits = firstSignificant == std::string_view::npos
                                      ? std::string_view{}
                                      : text.substr(firstSignificant);
  if (digits.size() > Greatest.size() || (digits.size() == Greatest.size() && digits > Greatest)) {
    return {NumberText::TooLarge, 0};
  }
  std::uint64_t value = 0;
  for (const char digit : digits) {
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return {NumberText::Number, value};
}

// A count: a number, and at least 1 when `positive`.
std::optional<std::uint64_t> modelCount(std::string_view name, std::string_view text, bool positive,
                                        Complaints& complaints) {
  const ModelNumber number = modelNumber(text);
  if (number.kind == NumberText::NotANumber) {
    complaints.add(name, text, "is not a whole number");
  } else if (number.kind == NumberText::TooLarge) {
    complaints.add(name, text, "is too large");
  } else if (positive && number.value == 0) {
    complaints.add(name, text, "must be at least 1");
  } else {
    return number.value;
  }
  return std::nullopt;
}

// A report path: never empty; relative ones joined to the starting directory with one "/",
// unless there is no starting directory.
std::optional<std::string> modelPath(const Environment& environment, std::string_view name,
                                     std::string_view startDirectory, Complaints& complaints) {
  const std::optional<std::string> path = valueOf(environment, name);
  if (!path) {
    return std::nullopt;
  }
  if (path->empty()) {
    complaints.add(name, *path, "names no file");
    return std::nullopt;
  }
  if (path->front() == '/' || startDirectory.empty()) {
    return path;
  }
  const bool slashed = startDirectory.back() == '/';
  return std::string(startDirectory) + (slashed ? "" : "/") + *path;
}

// A shard pair: both or neither; the total is judged before the index, then the index must be
// below the total, which the line quotes as written.
std::optional<Shard> modelShard(const Environment& environment, std::string_view totalName,
                                std::string_view indexName, Complaints& complaints) {
  const std::optional<std::string> total = valueOf(environment, totalName);
  const std::optional<std::string> index = valueOf(environment, indexName);
  if (!total && !index) {
    return std::nullopt;
  }
  if (!index) {
    complaints.add(totalName, *total, "is set without " + std::string(indexName));
    return std::nullopt;
  }
  if (!total) {
    complaints.add(indexName, *index, "is set without " + std::string(totalName));
    return std::nullopt;
  }
  const std::optional<std::uint64_t> count = modelCount(totalName, *total, true, complaints);
  const std::optional<std::uint64_t> position = modelCount(indexName, *index, false, complaints);
  if (!count || !position) {
    return std::nullopt;
  }
  if (*position >= *count) {
    complaints.add(indexName, *index,
                   "must be below " + std::string(totalName) + " (" + *total + ")");
    return std::nullopt;
  }
  return Shard{*count, *position};
}

// Seconds of a variable: digits with at most one '.', at least one digit in all; above 0 and at
// most 86400. The whole seconds are judged as text without their leading zeros, so none can
// overflow; the fraction counts to the nanosecond and drops the rest.
std::optional<qor::harness::Timeout> modelSeconds(std::string_view name, std::string_view text,
                                                  Complaints& complaints) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  const auto digitsOnly = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digitsOnly(whole) || !digitsOnly(fraction) || whole.size() + fraction.size() == 0) {
    complaints.add(name, text, "is not a number of seconds");
    return std::nullopt;
  }
  const std::size_t firstSignificant = whole.find_first_not_of('0');
  const std::string_view seconds = firstSignificant == std::string_view::npos
                                       ? std::string_view{}
                                       : whole.substr(firstSignificant);
  std::string nanoseconds(fraction.substr(0, 9));
  nanoseconds.resize(9, '0');
  const bool fractionZero = nanoseconds == "000000000";
  if (seconds.empty() && fractionZero) {
    complaints.add(name, text, "must be more than 0");
    return std::nullopt;
  }
  constexpr std::string_view Day = "86400";
  const bool overDay = seconds.size() > Day.size() ||
                       (seconds.size() == Day.size() && seconds > Day) ||
                       (seconds == Day && !fractionZero);
  if (overDay) {
    complaints.add(name, text, "is too large (at most 86400 seconds)");
    return std::nullopt;
  }
  std::int64_t total = 0;
  for (const char digit : std::string(seconds) + nanoseconds) {
    total = total * 10 + (digit - '0');
  }
  return qor::harness::Timeout{std::chrono::nanoseconds(total), std::string(text)};
}

struct ModelSettings {
  Settings settings;
  std::string error;
};

// Switches count by existence; bad values are judged in the order the tag expression, the
// section path, the progress line's delay, the count of slowest tests, the report files, the
// shards, the shuffle, the failed tests' two switches and folder, the repetitions, the retries,
// isolation, jobs, the output limit, the time limit, the skipped status and the two runner files
// are read.
ModelSettings modelSettings(const Environment& environment,
                            const std::vector<std::string>& arguments,
                            std::string_view startDirectory) {
  const auto present = [&](std::string_view name) { return environment.contains(name); };
  ModelSettings model;
  Settings& want = model.settings;
  Complaints complaints;
  want.console.color = modelColor(environment);
  want.console.outputLevel = valueOf(environment, "QORTEST_OUTPUT_LVL");
  want.filters = arguments;
  want.exactTest = valueOf(environment, "QORTEST_EXACT");
  want.abortOnError = present("QORTEST_ABORT_ON_ERROR");
  want.list = present("QORTEST_LIST");
  want.listExact = valueOf(environment, "QORTEST_LIST") == "exact";
  want.listTags = valueOf(environment, "QORTEST_LIST") == "tags";
  // Unset: none, in a program whose arguments are all filters.
  if (const std::optional<std::string> summary = valueOf(environment, "QORTEST_SUMMARY")) {
    want.summary = *summary == "off"      ? qor::harness::Summary::Off
                   : *summary == "full"   ? qor::harness::Summary::Closing
                   : *summary == "checks" ? qor::harness::Summary::LineWithChecks
                                          : qor::harness::Summary::Line;
  }
  want.console.showDurations = present("QORTEST_SHOW_DURATIONS");
  want.failIfNoTestSelected = present("QORTEST_FAIL_IF_NO_TEST_SELECTED");
  // A tag expression: alternatives joined by commas, each one or more bracketed tags, each
  // perhaps after "~", with spaces and tabs around them.
  if (const std::optional<std::string> tags = valueOf(environment, "QORTEST_TAGS")) {
    static const std::regex Expression(
        R"(^[ \t]*(~?\[[^\[\]]+\][ \t]*)+(,[ \t]*(~?\[[^\[\]]+\][ \t]*)+)*$)");
    if (std::regex_search(*tags, Expression)) {
      want.tags = tags;
    } else {
      complaints.add("QORTEST_TAGS", *tags,
                     "is not a tag expression ([a][b] both, [a],[b] either, ~[a] not)");
    }
  }
  if (const std::optional<std::string> section = valueOf(environment, "QORTEST_SECTION")) {
    if (section->empty()) {
      complaints.add("QORTEST_SECTION", *section, "names no section");
    } else {
      want.section = section;
    }
  }
  // The progress line's delay: off, none at all (digits all 0, at most one '.'), or seconds as
  // a time limit's; unset, none in a program whose arguments are all filters.
  if (const std::optional<std::string> progress = valueOf(environment, "QORTEST_PROGRESS")) {
    const bool zero = progress->find_first_not_of("0.") == std::string::npos &&
                      std::count(progress->begin(), progress->end(), '0') > 0 &&
                      std::count(progress->begin(), progress->end(), '.') <= 1;
    if (*progress == "off") {
      want.progressDelay.reset();
    } else if (zero) {
      want.progressDelay = std::chrono::nanoseconds(0);
    } else if (const std::optional<qor::harness::Timeout> delay =
                   modelSeconds("QORTEST_PROGRESS", *progress, complaints)) {
      want.progressDelay = delay->limit;
    }
  }
  if (const std::optional<std::string> slowest = valueOf(environment, "QORTEST_DURATIONS")) {
    want.slowestTests = modelCount("QORTEST_DURATIONS", *slowest, false, complaints);
  }

  // Our own names win while set, even when the value is refused: the report format's own name,
  // then the older JUnit name, then the runner's.
  const std::string_view junitName = present("QORTEST_REPORT_JUNIT") ? "QORTEST_REPORT_JUNIT"
                                     : present("QORTEST_JUNIT_XML")  ? "QORTEST_JUNIT_XML"
                                                                     : "XML_OUTPUT_FILE";
  if (std::optional<std::string> junit =
          modelPath(environment, junitName, startDirectory, complaints)) {
    want.reportFiles.push_back({"JUNIT", std::move(*junit)});
  }
  if (std::optional<std::string> tap =
          modelPath(environment, "QORTEST_REPORT_TAP", startDirectory, complaints)) {
    want.reportFiles.push_back({"TAP", std::move(*tap)});
  }
  // One of our pair set is enough to leave the runner's pair unread.
  const bool ownPair = present("QORTEST_TOTAL_SHARDS") || present("QORTEST_SHARD_INDEX");
  want.shard =
      ownPair ? modelShard(environment, "QORTEST_TOTAL_SHARDS", "QORTEST_SHARD_INDEX", complaints)
              : modelShard(environment, "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", complaints);
  if (const std::optional<std::string> shuffle = valueOf(environment, "QORTEST_SHUFFLE")) {
    const ModelNumber seed = modelNumber(*shuffle);
    if (*shuffle == "random") {
      want.shuffleSeedFromClock = true;
    } else if (seed.kind == NumberText::Number) {
      want.shuffleSeed = seed.value;
    } else {
      complaints.add("QORTEST_SHUFFLE", *shuffle,
                     seed.kind == NumberText::TooLarge ? "is too large"
                                                       : "is neither a whole number nor random");
    }
  }
  for (const auto& [name, field] : {std::pair{"QORTEST_LAST_FAILED", &Settings::lastFailed},
                                    std::pair{"QORTEST_FAILED_FIRST", &Settings::failedFirst}}) {
    if (const std::optional<std::string> value = valueOf(environment, name)) {
      want.*field = *value == "1";
      if (*value != "0" && *value != "1") {
        complaints.add(name, *value, "must be 0 or 1");
      }
    }
  }
  want.cacheFolder = modelPath(environment, "QORTEST_CACHE_DIR", startDirectory, complaints);
  if (const std::optional<std::string> repeat = valueOf(environment, "QORTEST_REPEAT")) {
    want.repeat = modelCount("QORTEST_REPEAT", *repeat, true, complaints).value_or(1);
  }
  if (const std::optional<std::string> retries = valueOf(environment, "QORTEST_RETRIES")) {
    const ModelNumber count = modelNumber(*retries);
    if (count.kind == NumberText::Number && count.value <= 100) {
      want.retries = count.value;
    } else {
      complaints.add(
          "QORTEST_RETRIES", *retries,
          count.kind == NumberText::NotANumber ? "is not a whole number" : "must be from 0 to 100");
    }
  }
  want.flakyFails = present("QORTEST_FLAKY_FAILS");
  if (const std::optional<std::string> isolate = valueOf(environment, "QORTEST_ISOLATE")) {
    want.isolate = *isolate == "1";
    if (*isolate != "0" && *isolate != "1") {
      complaints.add("QORTEST_ISOLATE", *isolate, "must be 0 or 1");
    }
  }
  if (const std::optional<std::string> jobs = valueOf(environment, "QORTEST_JOBS")) {
    want.jobs = modelCount("QORTEST_JOBS", *jobs, true, complaints);
  }
  if (const std::optional<std::string> limit = valueOf(environment, "QORTEST_OUTPUT_LIMIT")) {
    const ModelNumber bytes = modelNumber(*limit);
    if (bytes.kind == NumberText::Number && bytes.value >= 2) {
      want.outputLimit = bytes.value;
    } else {
      complaints.add("QORTEST_OUTPUT_LIMIT", *limit,
                     bytes.kind == NumberText::NotANumber ? "is not a whole number"
                     : bytes.kind == NumberText::TooLarge ? "is too large"
                                                          : "is too small");
    }
  }
  if (const std::optional<std::string> timeout = valueOf(environment, "QORTEST_TIMEOUT")) {
    want.timeout = modelSeconds("QORTEST_TIMEOUT", *timeout, complaints);
  }
  if (const std::optional<std::string> skipped = valueOf(environment, "QORTEST_SKIPPED_STATUS")) {
    const ModelNumber status = modelNumber(*skipped);
    if (status.kind == NumberText::NotANumber) {
      complaints.add("QORTEST_SKIPPED_STATUS", *skipped, "is not a whole number");
    } else if (status.kind == NumberText::Number && status.value >= 2 && status.value <= 125) {
      want.skippedStatus = static_cast<int>(status.value);
    } else {
      complaints.add("QORTEST_SKIPPED_STATUS", *skipped, "must be from 2 to 125");
    }
  }
  want.shardStatusFile =
      modelPath(environment, "TEST_SHARD_STATUS_FILE", startDirectory, complaints);
  want.prematureExitFile =
      modelPath(environment, "TEST_PREMATURE_EXIT_FILE", startDirectory, complaints);
  model.error = complaints.line;
  return model;
}

// ---- The checks

void checkSettings(const Settings& got, const Settings& want, const std::string& shown) {
  const auto same = [&](bool holds, std::string_view what) {
    if (!holds) {
      qor::fuzz::finding("readSettings gives another " + std::string(what) + " for " + shown);
    }
  };
  same(got.console.color == want.console.color, "colour choice");
  same(got.console.outputLevel == want.console.outputLevel, "output level");
  same(got.filters == want.filters, "filter list");
  same(got.exactTest == want.exactTest, "exact test");
  same(got.shard.has_value() == want.shard.has_value() &&
           (!got.shard ||
            (got.shard->total == want.shard->total && got.shard->index == want.shard->index)),
       "shard");
  same(got.shuffleSeed == want.shuffleSeed, "shuffle seed");
  same(got.shuffleSeedFromClock == want.shuffleSeedFromClock, "random shuffle");
  same(got.abortOnError == want.abortOnError, "abort setting");
  same(got.list == want.list, "list setting");
  same(got.listExact == want.listExact, "exact list setting");
  same(got.listTags == want.listTags, "tag list setting");
  same(got.tags == want.tags, "tag expression");
  same(got.section == want.section, "section path");
  same(got.console.showDurations == want.console.showDurations, "times on status lines");
  same(got.slowestTests == want.slowestTests, "slowest tests");
  same(got.repeat == want.repeat, "repetition count");
  same(got.summary == want.summary, "summary setting");
  same(got.progressDelay == want.progressDelay, "progress delay");
  same(got.failIfNoTestSelected == want.failIfNoTestSelected, "no-test-selected setting");
  same(got.isolate == want.isolate, "isolation setting");
  same(got.retries == want.retries, "retry count");
  same(got.flakyFails == want.flakyFails, "flaky setting");
  same(got.lastFailed == want.lastFailed, "last-failed setting");
  same(got.failedFirst == want.failedFirst, "failed-first setting");
  same(got.cacheFolder == want.cacheFolder, "cache folder");
  same(got.jobs == want.jobs, "job count");
  same(got.outputLimit == want.outputLimit, "output limit");
  same(got.timeout.has_value() == want.timeout.has_value() &&
           (!got.timeout ||
            (got.timeout->limit == want.timeout->limit && got.timeout->text == want.timeout->text)),
       "time limit");
  same(got.skippedStatus == want.skippedStatus, "skipped status");
  same(got.reportFiles == want.reportFiles, "report files");
  same(got.shardStatusFile == want.shardStatusFile, "shard status file");
  same(got.prematureExitFile == want.prematureExitFile, "premature exit file");
}

// parseEnum on one text, against the model: the level, or exactly the documented ValueError.
void checkParse(std::string_view text) {
  const std::optional<OutputLevel> want = modelLevel(text);
  const std::string shown = "level text \"" + std::string(text) + "\"";
  try {
    const OutputLevel level = qor::harness::parseEnum(text);
    require(want.has_value(), "parseEnum accepted " + shown);
    require(level == *want, "parseEnum gave another level for " + shown);
  } catch (const qor::runtime::ValueError& error) {
    require(!want.has_value(), "parseEnum refused " + shown);
    require(error.message == "Invalid enum value: " + std::string(text),
            "parseEnum's message is \"" + error.message + "\" for " + shown);
    require(std::string_view(error.name) == "ValueError",
            "parseEnum's error is not named ValueError");
  } catch (...) {
    qor::fuzz::finding("parseEnum threw something other than ValueError for " + shown);
  }
}

// The console built from the settings: colour from the choice (the terminal's answer for
// Terminal), the level from its text (PRINT_ALL when unset), or the level's ValueError.
void checkConsole(const Settings& settings) {
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  const bool wantColor = settings.console.color == ColorChoice::Always ||
                         (settings.console.color == ColorChoice::Terminal && terminal);
  const std::optional<OutputLevel> wantLevel = settings.console.outputLevel
                                                   ? modelLevel(*settings.console.outputLevel)
                                                   : OutputLevel::PRINT_ALL;
  try {
    const auto formatter = qor::harness::defaultConsoleFormatter(settings.console);
    require(wantLevel.has_value(), "defaultConsoleFormatter accepted an unknown level");
    require(formatter->outputLevel() == *wantLevel, "defaultConsoleFormatter's level differs");
    require(formatter->colorOutput() == wantColor, "defaultConsoleFormatter's colour differs");
  } catch (const qor::runtime::ValueError& error) {
    require(!wantLevel.has_value(), "defaultConsoleFormatter refused a valid level");
    require(error.message == "Invalid enum value: " + *settings.console.outputLevel,
            "defaultConsoleFormatter's message is \"" + error.message + "\"");
  } catch (...) {
    qor::fuzz::finding("defaultConsoleFormatter threw something other than ValueError");
  }
}

}  // namespace

// The model knows every variable of the settings table (the reader asking for a name the model
// does not know is a finding below): a setting added to the table is added to the model too.
bool modelKnowsTheTable() {
  for (const qor::harness::SettingDefinition& setting : qor::harness::settingTable()) {
    require(
        std::find(std::begin(Variables), std::end(Variables), setting.name) != std::end(Variables),
        "the model does not know " + std::string(setting.name) + " of the settings table");
  }
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  [[maybe_unused]] static const bool knowsTheTable = modelKnowsTheTable();
  // As many mask bytes as the variables need, so the list can grow without bound.
  std::vector<bool> isSet(VariableCount, false);
  std::size_t used = 0;
  for (std::size_t first = 0; used < size && first < VariableCount; first += 7) {
    const std::uint8_t byte = data[used++];
    for (std::size_t bit = 0; bit < 7 && first + bit < VariableCount; ++bit) {
      isSet[first + bit] = ((byte >> bit) & 1U) != 0;
    }
    if ((byte & 0x80U) == 0) {
      break;
    }
  }
  const std::vector<std::string_view> fields =
      qor::fuzz::splitFields(data + used, size - used, VariableCount + 1 + MaxArguments);

  Environment environment;
  std::string shown = "variables";
  for (std::size_t i = 0; i < VariableCount; ++i) {
    if (isSet[i]) {
      const std::string value(i < fields.size() ? fields[i] : std::string_view{});
      environment.emplace(Variables[i], value);
      shown += " " + std::string(Variables[i]) + "=" + modelQuoted(value);
    }
  }
  const std::string startDirectory(fields.size() > VariableCount ? fields[VariableCount]
                                                                 : DefaultStartDirectory);
  std::vector<std::string> arguments;
  for (std::size_t i = VariableCount + 1; i < fields.size(); ++i) {
    arguments.emplace_back(fields[i]);
  }
  shown += ", start directory " + modelQuoted(startDirectory);

  const qor::harness::ParsedSettings parsed = qor::harness::readSettings(
      [&](const char* name) -> std::optional<std::string> {
        if (std::find(std::begin(Variables), std::end(Variables), name) == std::end(Variables)) {
          qor::fuzz::finding("readSettings asks for " + std::string(name) +
                             ", a name the model does not know");
        }
        return valueOf(environment, name);
      },
      arguments, startDirectory);
  const ModelSettings want = modelSettings(environment, arguments, startDirectory);
  require(parsed.error == want.error, "readSettings's error is \"" + parsed.error + "\", want \"" +
                                          want.error + "\" for " + shown);
  if (want.error.empty()) {
    checkSettings(parsed.settings, want.settings, shown);
  }

  // The raw text may hold NUL bytes that no environment value can; parseEnum takes it anyway.
  checkParse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (want.settings.console.outputLevel) {
    checkParse(*want.settings.console.outputLevel);
  }
  // The program builds its console from the settings read, when they were accepted.
  checkConsole(want.error.empty() ? parsed.settings : want.settings);
  return 0;
}
