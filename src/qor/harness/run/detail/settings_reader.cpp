// Reading the settings: the QORTEST_ names first and an outside runner's names when those are
// unset; variables that only switch count by existence, whatever their value.
#include "qor/harness/run/detail/settings_reader.hpp"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "qor/harness/check/operand_text.hpp"

namespace qor::harness {

namespace {

enum class NumberKind : std::uint8_t { Number, NotANumber, TooLarge };

struct ParsedNumber {
  NumberKind kind = NumberKind::NotANumber;
  std::uint64_t value = 0;
};

// Decimal digits only: no sign, no spaces, no base prefix.
ParsedNumber wholeNumber(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  bool tooLarge = false;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return {};
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    tooLarge = tooLarge || value > (Max - digit) / 10;
    value = value * 10 + digit;
  }
  return tooLarge ? ParsedNumber{NumberKind::TooLarge, 0} : ParsedNumber{NumberKind::Number, value};
}

// A variable by its name, looked up once.
struct Variable {
  const char* name;
  std::optional<std::string> text;
};

// The first bad value wins; later reads still run, but report nothing.
class Reader {
 public:
  Reader(const EnvironmentLookup& lookup, std::string_view startDirectory)
      : lookup_(lookup), startDirectory_(startDirectory) {}

  bool present(const char* name) const { return lookup_(name).has_value(); }
  std::optional<std::string> value(const char* name) const { return lookup_(name); }
  Variable read(const char* name) const { return {name, lookup_(name)}; }

  void refuse(std::string_view name, std::string_view value, std::string_view complaint) {
    if (error.empty()) {
      error = badValueLine(name, value, complaint);
    }
  }

  std::optional<std::uint64_t> number(const Variable& variable, std::uint64_t least) {
    const auto& [name, text] = variable;
    if (!text) {
      return std::nullopt;
    }
    const ParsedNumber parsed = wholeNumber(*text);
    if (parsed.kind == NumberKind::NotANumber) {
      refuse(name, *text, "is not a whole number");
    } else if (parsed.kind == NumberKind::TooLarge) {
      refuse(name, *text, "is too large");
    } else if (parsed.value < least) {
      refuse(name, *text, least == 1 ? "must be at least 1" : "is too small");
    } else {
      return parsed.value;
    }
    return std::nullopt;
  }

  // A path as given, made absolute against the starting directory.
  std::optional<std::string> path(const Variable& variable) {
    const auto& [name, text] = variable;
    if (!text) {
      return std::nullopt;
    }
    if (text->empty()) {
      refuse(name, *text, "names no file");
      return std::nullopt;
    }
    if (text->front() == '/' || startDirectory_.empty()) {
      return text;
    }
    std::string absolute(startDirectory_);
    if (absolute.back() != '/') {
      absolute += '/';
    }
    absolute += *text;
    return absolute;
  }

  // Both of a pair, or neither.
  std::optional<Shard> shard(const Variable& totalVariable, const Variable& indexVariable) {
    const auto& [totalName, totalText] = totalVariable;
    const auto& [indexName, indexText] = indexVariable;
    if (!totalText && !indexText) {
      return std::nullopt;
    }
    if (!totalText || !indexText) {
      const char* given = totalText ? totalName : indexName;
      const char* missing = totalText ? indexName : totalName;
      refuse(given, totalText ? *totalText : *indexText, std::string("is set without ") + missing);
      return std::nullopt;
    }
    const std::optional<std::uint64_t> total = number(totalVariable, 1);
    const std::optional<std::uint64_t> index = number(indexVariable, 0);
    if (!total || !index) {
      return std::nullopt;
    }
    if (*index >= *total) {
      refuse(indexName, *indexText,
             std::string("must be below ") + totalName + " (" + *totalText + ")");
      return std::nullopt;
    }
    return Shard{*total, *index};
  }

  std::string error;

 private:
  const EnvironmentLookup& lookup_;
  std::string_view startDirectory_;
};

// Seconds as plain decimal digits with an optional fraction ("2", "0.5"), above 0 and at most a
// day; anything else is refused.
std::optional<Timeout> timeout(Reader& reader) {
  const std::optional<std::string> text = reader.value("QORTEST_TIMEOUT");
  if (!text) {
    return std::nullopt;
  }
  constexpr std::int64_t NanosPerSecond = 1'000'000'000;
  constexpr std::int64_t MaxSeconds = 86'400;
  std::int64_t seconds = 0;
  std::int64_t fraction = 0;
  std::int64_t scale = NanosPerSecond;
  std::size_t digits = 0;
  bool point = false;
  bool decimal = !text->empty();
  for (const char c : *text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      ++digits;
      if (!point) {
        seconds = seconds > MaxSeconds ? seconds : seconds * 10 + (c - '0');
      } else if (scale > 1) {
        scale /= 10;
        fraction += (c - '0') * scale;
      }
    } else {
      decimal = false;
    }
  }
  if (!decimal || digits == 0) {
    reader.refuse("QORTEST_TIMEOUT", *text, "is not a number of seconds");
  } else if (seconds == 0 && fraction == 0) {
    reader.refuse("QORTEST_TIMEOUT", *text, "must be more than 0");
  } else if (seconds > MaxSeconds || (seconds == MaxSeconds && fraction > 0)) {
    reader.refuse("QORTEST_TIMEOUT", *text, "is too large (at most 86400 seconds)");
  } else {
    return Timeout{std::chrono::nanoseconds(seconds * NanosPerSecond + fraction), *text};
  }
  return std::nullopt;
}

ColorChoice colorChoice(const Reader& reader) {
  if (const std::optional<std::string> color = reader.value("QORTEST_COLOR")) {
    if (*color == "never") {
      return ColorChoice::Never;
    }
    return *color == "always" ? ColorChoice::Always : ColorChoice::Terminal;
  }
  if (reader.present("QORTEST_NO_COLOR")) {
    return ColorChoice::Never;
  }
  // The common convention: a non-empty NO_COLOR turns colour off.
  const std::optional<std::string> noColor = reader.value("NO_COLOR");
  return noColor && !noColor->empty() ? ColorChoice::Never : ColorChoice::Terminal;
}

}  // namespace

std::string badValueLine(std::string_view name, std::string_view value,
                         std::string_view complaint) {
  std::string line = "Error: ";
  line += name;
  line += '=';
  ValueText(&line).quoted(value);
  line += ' ';
  line += complaint;
  line += '\n';
  return line;
}

ParsedSettings readSettings(const EnvironmentLookup& lookup, std::vector<std::string> arguments,
                            std::string_view startDirectory) {
  Reader reader(lookup, startDirectory);
  Settings settings;
  settings.color = colorChoice(reader);
  settings.outputLevel = reader.value("QORTEST_OUTPUT_LVL");
  settings.filters = std::move(arguments);
  settings.abortOnError = reader.present("QORTEST_ABORT_ON_ERROR");

  if (const std::optional<std::string> list = reader.value("QORTEST_LIST")) {
    settings.list = true;
    settings.listExact = *list == "exact";
  }
  settings.exactTest = reader.value("QORTEST_EXACT");
  settings.summary = reader.present("QORTEST_SUMMARY");
  settings.failIfNoTestSelected = reader.present("QORTEST_FAIL_IF_NO_TEST_SELECTED");

  const Variable junit = reader.read("QORTEST_JUNIT_XML");
  settings.junitPath = reader.path(junit.text ? junit : reader.read("XML_OUTPUT_FILE"));

  Variable shardTotal = reader.read("QORTEST_TOTAL_SHARDS");
  Variable shardIndex = reader.read("QORTEST_SHARD_INDEX");
  if (!shardTotal.text && !shardIndex.text) {
    shardTotal = reader.read("TEST_TOTAL_SHARDS");
    shardIndex = reader.read("TEST_SHARD_INDEX");
  }
  settings.shard = reader.shard(shardTotal, shardIndex);

  if (const std::optional<std::string> shuffle = reader.value("QORTEST_SHUFFLE")) {
    const ParsedNumber seed = wholeNumber(*shuffle);
    if (*shuffle == "random") {
      settings.shuffleSeedFromClock = true;
    } else if (seed.kind == NumberKind::Number) {
      settings.shuffleSeed = seed.value;
    } else if (seed.kind == NumberKind::TooLarge) {
      reader.refuse("QORTEST_SHUFFLE", *shuffle, "is too large");
    } else {
      reader.refuse("QORTEST_SHUFFLE", *shuffle, "is neither a whole number nor random");
    }
  }

  if (const std::optional<std::uint64_t> repeat = reader.number(reader.read("QORTEST_REPEAT"), 1)) {
    settings.repeat = *repeat;
  }

  if (const std::optional<std::string> isolate = reader.value("QORTEST_ISOLATE")) {
    if (*isolate == "1") {
      settings.isolate = true;
    } else if (*isolate != "0") {
      reader.refuse("QORTEST_ISOLATE", *isolate, "must be 0 or 1");
    }
  }
  if (const std::optional<std::uint64_t> jobs = reader.number(reader.read("QORTEST_JOBS"), 1)) {
    settings.jobs = *jobs;
    settings.isolate = true;
  }
  settings.timeout = timeout(reader);
  if (const std::optional<std::string> skipped = reader.value("QORTEST_SKIPPED_STATUS")) {
    const ParsedNumber status = wholeNumber(*skipped);
    if (status.kind == NumberKind::NotANumber) {
      reader.refuse("QORTEST_SKIPPED_STATUS", *skipped, "is not a whole number");
    } else if (status.kind == NumberKind::TooLarge || status.value < 2 || status.value > 125) {
      // 0 and 1 are a pass and a failure; above 125 the shell's own statuses begin.
      reader.refuse("QORTEST_SKIPPED_STATUS", *skipped, "must be from 2 to 125");
    } else {
      settings.skippedStatus = static_cast<int>(status.value);
    }
  }

  settings.shardStatusFile = reader.path(reader.read("TEST_SHARD_STATUS_FILE"));
  settings.prematureExitFile = reader.path(reader.read("TEST_PREMATURE_EXIT_FILE"));
  return {std::move(settings), std::move(reader.error)};
}

std::optional<std::string> processEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

}  // namespace qor::harness
