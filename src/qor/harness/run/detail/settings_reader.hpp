// The one reader of the run's settings: every variable of the settings table looked up by name
// through a lookup, so that reading is a pure function of the environment, the command line and
// the starting directory. Where the command line takes flags, a setting's flag gives the value
// in place of its variable's. One policy for a bad value: the first one gives one line that names
// the variable and its value, and nothing runs. The output level is the exception: it is kept as
// text and parsed when the console is built, where a bad level raises ValueError.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/run/detail/setting_reader.hpp"
#include "qor/harness/run/settings.hpp"

namespace qor::harness {

// The settings, or the one line (with its "\n") that names the refused variable (or flag) and
// its value; or the ask for the usage text (--help), the settings then left unread.
struct ParsedSettings {
  Settings settings;
  std::string error;
  bool help = false;
};

// Reads every setting. Numbers are plain decimal digits (no sign, space or prefix) up to
// 2^64 - 1; a report path that is relative is taken against startDirectory. A "random" seed is
// left for the caller to draw. With CommandLineStyle::Flags the arguments are flags and filters
// (command_line.hpp), and a refused argument's line is the error.
ParsedSettings readSettings(const EnvironmentLookup& lookup, std::vector<std::string> arguments,
                            std::string_view startDirectory,
                            CommandLineStyle style = CommandLineStyle::Filters);

// The process environment, as a lookup.
std::optional<std::string> processEnvironment(const char* name);

}  // namespace qor::harness
