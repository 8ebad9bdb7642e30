// The console report's two settings, each decided once when the console formatter is built from
// the run's settings: whether lines are coloured (the colour choice, and whether standard output
// is a terminal) and which status lines appear (the output level's text, parsed
// style-insensitively; an unknown level raises).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qor/runtime/detail/system_macros_push.hpp"

namespace qor::harness {

// Where the console's colour decision comes from.
enum class ColorChoice : std::uint8_t {
  Terminal,  // colour when standard output is a terminal
  Always,    // QORTEST_COLOR=always
  Never,     // QORTEST_COLOR=never, or QORTEST_NO_COLOR or NO_COLOR set
};

// What the console report takes from the run's settings.
struct ConsoleSettings {
  ColorChoice color = ColorChoice::Terminal;  // QORTEST_COLOR, QORTEST_NO_COLOR, NO_COLOR
  std::optional<std::string> outputLevel;  // QORTEST_OUTPUT_LVL, parsed when the console is built
  bool showDurations = false;              // QORTEST_SHOW_DURATIONS: a time on each status line
};

// Which test status lines the console formatter prints.
enum class OutputLevel : std::uint8_t { PRINT_ALL, PRINT_FAILURES, PRINT_NONE };

// The level the build starts from, parsed like any other text.
inline constexpr std::string_view DefaultOutputLevelText = "PRINT_ALL";

// Parses a level name: the first character as is, then every "_" dropped and A-Z lowered,
// compared exactly with "Printall", "Printfailures", "Printnone". Anything else raises
// ValueError "Invalid enum value: " + text.
OutputLevel parseEnum(std::string_view text);

// The colour decision. The build's colour mode is auto: the answer is whether standard output is
// a terminal, unless the settings chose always or never.
bool colorOutput(const ConsoleSettings& settings);

}  // namespace qor::harness

#include "qor/runtime/detail/system_macros_pop.hpp"
