// The console report's two settings, each decided once when the console formatter is built:
// whether lines are coloured (QORTEST_COLOR, QORTEST_NO_COLOR, terminal or not) and which status
// lines appear (QORTEST_OUTPUT_LVL, parsed style-insensitively; an unknown level raises).
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::harness {

// Which test status lines the console formatter prints.
enum class OutputLevel : std::uint8_t { PRINT_ALL, PRINT_FAILURES, PRINT_NONE };

// The level the build starts from, parsed like any other text.
inline constexpr std::string_view DefaultOutputLevelText = "PRINT_ALL";

// Parses a level name: the first character as is, then every "_" dropped and A-Z lowered,
// compared exactly with "Printall", "Printfailures", "Printnone". Anything else raises
// ValueError "Invalid enum value: " + text.
OutputLevel parseEnum(std::string_view text);

// The colour decision. The build's colour mode is auto: it starts from whether standard output
// is a terminal, then the environment may override it (see colorOutputFrom).
bool colorOutput();

// The environment's part of the colour decision over a starting answer: QORTEST_COLOR "never"
// gives false, "always" true, any other value keeps the start; only when QORTEST_COLOR is absent
// does a present QORTEST_NO_COLOR give false.
bool colorOutputFrom(bool startingDecision);

}  // namespace qor::harness
