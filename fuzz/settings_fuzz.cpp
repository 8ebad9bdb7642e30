// Fuzzes the settings the program reads from its environment. Input: a byte whose low four bits
// say which of QORTEST_COLOR, QORTEST_NO_COLOR, QORTEST_OUTPUT_LVL and QORTEST_ABORT_ON_ERROR
// are set, then their values separated by NUL bytes. Through the program's own path
// (defaultConsoleFormatter, initHarness) each value is accepted with its documented meaning, or
// the output level is refused with ValueError "Invalid enum value: <value>"; nothing else.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "qor/harness/initialization.hpp"
#include "qor/harness/report/console_formatter.hpp"
#include "qor/harness/report/console_settings.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/runtime/exceptions.hpp"

namespace {

using qor::fuzz::require;
using qor::harness::OutputLevel;

struct Setting {
  const char* name;
  std::optional<std::string> value;  // absent when the variable is not set
};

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

// QORTEST_COLOR decides when set ("never" off, "always" on, else the terminal's answer);
// otherwise a set QORTEST_NO_COLOR turns colour off.
bool modelColor(bool terminal, const Setting& color, const Setting& noColor) {
  if (color.value) {
    return *color.value == "never" ? false : *color.value == "always" ? true : terminal;
  }
  return noColor.value ? false : terminal;
}

void applyToEnvironment(const Setting& setting) {
  if (setting.value) {
    setenv(setting.name, setting.value->c_str(), 1);
  } else {
    unsetenv(setting.name);
  }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const unsigned present = size > 0 ? data[0] : 0;
  const std::vector<std::string_view> values =
      qor::fuzz::splitFields(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0, 4);
  Setting settings[] = {{"QORTEST_COLOR", {}},
                        {"QORTEST_NO_COLOR", {}},
                        {"QORTEST_OUTPUT_LVL", {}},
                        {"QORTEST_ABORT_ON_ERROR", {}}};
  for (std::size_t i = 0; i < std::size(settings); ++i) {
    if ((present >> i) & 1U) {
      settings[i].value = std::string(i < values.size() ? values[i] : std::string_view{});
    }
    applyToEnvironment(settings[i]);
  }
  const Setting& color = settings[0];
  const Setting& noColor = settings[1];
  const Setting& level = settings[2];
  const Setting& abortOnError = settings[3];

  // The raw text may hold NUL bytes that no environment value can; parseEnum takes it anyway.
  checkParse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (level.value) {
    checkParse(*level.value);
  }

  for (const bool terminal : {false, true}) {
    require(qor::harness::colorOutputFrom(terminal) == modelColor(terminal, color, noColor),
            "colorOutputFrom differs");
  }

  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  const std::optional<OutputLevel> wantLevel =
      level.value ? modelLevel(*level.value) : OutputLevel::PRINT_ALL;
  try {
    const auto formatter = qor::harness::defaultConsoleFormatter();
    require(wantLevel.has_value(), "defaultConsoleFormatter accepted an unknown level");
    require(formatter->outputLevel() == *wantLevel, "defaultConsoleFormatter's level differs");
    require(formatter->colorOutput() == modelColor(terminal, color, noColor),
            "defaultConsoleFormatter's colour differs");
  } catch (const qor::runtime::ValueError& error) {
    require(!wantLevel.has_value(), "defaultConsoleFormatter refused a valid level");
    require(error.message == "Invalid enum value: " + *level.value,
            "defaultConsoleFormatter's message is \"" + error.message + "\"");
  } catch (...) {
    qor::fuzz::finding("defaultConsoleFormatter threw something other than ValueError");
  }

  // Only existence counts for the abort setting, whatever the value.
  qor::harness::resetHarnessState();
  qor::harness::initHarness();
  require(qor::harness::harnessState().abortOnError() == abortOnError.value.has_value(),
          "abortOnError does not follow QORTEST_ABORT_ON_ERROR's presence");
  return 0;
}
