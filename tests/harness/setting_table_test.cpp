// The settings table is the one list of settings: the reader asks for its variables and no
// others, and the documentation's settings table and the discovery's list of variables that a
// listing must not see are held against it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "qor/harness/run/detail/setting_table.hpp"
#include "qor/harness/run/detail/settings_reader.hpp"
#include "qor/harness/run/detail/usage_text.hpp"

namespace {

using qor::harness::SettingDefinition;
using qor::harness::settingTable;

std::string readSource(const std::string& relativePath) {
  std::ifstream in(std::string(QOR_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A cell's text, its "|" escaped so that it stays one cell, and its backslash so that it shows.
std::string cell(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    escaped += c == '|' || c == '\\' ? std::string{'\\', c} : std::string(1, c);
  }
  return escaped;
}

// A setting's flags as the documentation and --help write them: "-j, --jobs"; empty for none.
std::string flagsOf(const SettingDefinition& setting, std::string_view quote) {
  const std::string name = qor::harness::flagName(setting);
  if (name.empty()) {
    return {};
  }
  const std::string q(quote);
  std::string text;
  if (setting.shortFlag != '\0') {
    text += q + "-" + setting.shortFlag + q + ", ";
  }
  return text + q + "--" + name + q;
}

// The table's rows as the documentation writes them.
std::string markdownTable() {
  std::string text = "| variable | values | default | effect |\n|---|---|---|---|\n";
  for (const SettingDefinition& setting : settingTable()) {
    text +=
        "| `" + std::string(setting.name) + "` | `" + cell(setting.values) + "` | " +
        (setting.defaultValue.empty() ? std::string() : "`" + cell(setting.defaultValue) + "`") +
        " | " + cell(setting.help) + " |\n";
  }
  return text;
}

// The flags of the settings, each beside its variable, as the documentation writes them.
std::string markdownFlagTable() {
  std::string text = "| flag | variable |\n|---|---|\n";
  for (const SettingDefinition& setting : settingTable()) {
    if (const std::string flags = flagsOf(setting, "`"); !flags.empty()) {
      text += "| " + flags + " | `" + std::string(setting.name) + "` |\n";
    }
  }
  return text;
}

// The text between a marker line and the next "<!-- end" line.
std::string between(const std::string& text, const std::string& marker) {
  const std::size_t start = text.find(marker);
  if (start == std::string::npos) {
    return "(no " + marker + " marker)";
  }
  const std::size_t body = text.find('\n', start) + 1;
  return text.substr(body, text.find("<!-- end", body) - body);
}

TEST(SettingTableTest, TheReaderAsksForEveryVariableOfTheTableAndNoOther) {
  std::set<std::string> asked;
  qor::harness::readSettings(
      [&](const char* name) -> std::optional<std::string> {
        asked.insert(name);
        return std::nullopt;
      },
      {}, "/start");
  std::set<std::string> declared;
  for (const SettingDefinition& setting : settingTable()) {
    EXPECT_TRUE(declared.insert(std::string(setting.name)).second) << setting.name << " twice";
  }
  EXPECT_EQ(asked, declared);
}

TEST(SettingTableTest, EverySettingHasOneLineOfHelpAndTheUsageTextListsIt) {
  const std::string usage = qor::harness::usageText("program");
  for (const SettingDefinition& setting : settingTable()) {
    EXPECT_FALSE(setting.help.empty()) << setting.name;
    EXPECT_EQ(setting.help.find('\n'), std::string_view::npos) << setting.name;
    // Its line: the flags, then the variable.
    const std::string flags = flagsOf(setting, "");
    const std::string line =
        "\n  " + (flags.empty() ? "" : flags + ", ") + std::string(setting.name);
    EXPECT_NE(usage.find(line), std::string::npos) << setting.name;
    EXPECT_NE(usage.find(setting.help), std::string::npos) << setting.name;
  }
}

TEST(SettingTableTest, TheDocumentationsTableIsTheTable) {
  EXPECT_EQ(between(readSource("docs/running-tests.md"), "<!-- settings table"), markdownTable());
}

TEST(SettingTableTest, TheDocumentationsFlagsAreTheTables) {
  EXPECT_EQ(between(readSource("docs/running-tests.md"), "<!-- flag table"), markdownFlagTable());
}

// qor_discover_tests unsets what would narrow, reorder or write files of its listing.
TEST(SettingTableTest, DiscoveryUnsetsExactlyWhatShapesAListing) {
  const std::string script = readSource("cmake/QorDiscoverTests.cmake");
  const std::size_t start = script.find("foreach(variable IN ITEMS");
  ASSERT_NE(start, std::string::npos);
  std::istringstream names(script.substr(start, script.find(')', start) - start));
  std::set<std::string> unset;
  for (std::string word; names >> word;) {
    if (word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos) {
      unset.insert(word);
    }
  }
  unset.erase("IN");
  unset.erase("ITEMS");
  std::set<std::string> shaping;
  for (const SettingDefinition& setting : settingTable()) {
    if (setting.shapesListing) {
      shaping.insert(std::string(setting.name));
    }
  }
  EXPECT_EQ(unset, shaping);
}

}  // namespace
