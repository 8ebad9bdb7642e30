// Reading the settings: the table's entries in order, then the command line's filters.
#include "qor/harness/run/detail/settings_reader.hpp"

#include <chrono>
#include <cstdlib>
#include <utility>

#include "qor/harness/run/detail/command_line.hpp"
#include "qor/harness/run/detail/setting_table.hpp"

namespace qor::harness {

ParsedSettings readSettings(const EnvironmentLookup& lookup, std::vector<std::string> arguments,
                            std::string_view startDirectory, CommandLineStyle style) {
  CommandLine commandLine;
  if (style == CommandLineStyle::Flags) {
    commandLine = parseCommandLine(arguments, settingFlags());
    // Returns before any variable is looked up, so a bad value in the environment cannot get in
    // the way of the usage text.
    if (!commandLine.error.empty() || commandLine.help) {
      return {Settings{}, std::move(commandLine.error), commandLine.help};
    }
  } else {
    // No flag settings exist in this style, so every lookup goes to the environment.
    commandLine.filters = std::move(arguments);
  }
  // A flag's value stands in for its variable's, the last flag given for one winning.
  const EnvironmentLookup flagsFirst = [&](const char* name) -> std::optional<std::string> {
    for (auto given = commandLine.settings.rbegin(); given != commandLine.settings.rend();
         ++given) {
      if (given->variable == name) {
        return given->value;
      }
    }
    return lookup(name);
  };
  // The reader keeps a reference to flagsFirst, so it must be a named object that outlives the
  // reader, not a temporary.
  SettingReader reader(flagsFirst, startDirectory);
  // Must precede the table's loop, since showAs() affects only later refusals.
  for (const FlagSetting& given : commandLine.settings) {
    reader.showAs(given.variable, given.flag);
  }
  Settings settings;
  settings.commandLine = style;
  // Defaults go in before the loop, because an unset variable leaves them standing.
  settings.summary = style == CommandLineStyle::Flags ? Summary::Closing : Summary::Off;
  if (style == CommandLineStyle::Flags) {
    settings.progressDelay = std::chrono::seconds(1);
  }
  // Goes on after a refusal; the reader keeps the first line.
  for (const SettingDefinition& setting : settingTable()) {
    if (setting.read != nullptr) {
      setting.read(reader, settings);
    }
  }
  settings.filters = std::move(commandLine.filters);
  return {std::move(settings), reader.takeError()};
}

std::optional<std::string> processEnvironment(const char* name) {
  // An existing but empty variable gives an empty string, not nullopt, so present() counts it as
  // set.
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

}  // namespace qor::harness
