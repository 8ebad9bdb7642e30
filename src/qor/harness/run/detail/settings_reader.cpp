// Reading the settings: the table's entries in order, then the command line's filters.
#include "qor/harness/run/detail/settings_reader.hpp"

#include <cstdlib>
#include <utility>

#include "qor/harness/run/detail/setting_table.hpp"

namespace qor::harness {

ParsedSettings readSettings(const EnvironmentLookup& lookup, std::vector<std::string> arguments,
                            std::string_view startDirectory) {
  SettingReader reader(lookup, startDirectory);
  Settings settings;
  for (const SettingDefinition& setting : settingTable()) {
    if (setting.read != nullptr) {
      setting.read(reader, settings);
    }
  }
  settings.filters = std::move(arguments);
  return {std::move(settings), reader.takeError()};
}

std::optional<std::string> processEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

}  // namespace qor::harness
