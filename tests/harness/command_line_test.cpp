// The command line of a program that takes flags: flags and filters read apart, each refusal's
// line, the nearest known flag to an unknown one, and the settings read through the flags as
// through their variables, the flag winning.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qor/harness/run/detail/command_line.hpp"
#include "qor/harness/run/detail/setting_table.hpp"
#include "qor/harness/run/detail/settings_reader.hpp"

namespace {

using qor::harness::CommandLine;
using qor::harness::CommandLineStyle;
using qor::harness::Flag;
using qor::harness::FlagValue;
using qor::harness::ParsedSettings;
using qor::harness::Settings;
using qor::harness::Summary;

// A small table of its own, so that the cases do not move when the settings table grows.
const std::vector<Flag> Flags = {
    {"help", 'h', FlagValue::None, {}, {}},
    {"jobs", 'j', FlagValue::Required, "JOBS", "<n>"},
    {"list", 'l', FlagValue::Optional, "LIST", "<any>|exact"},
    {"abort", 'a', FlagValue::None, "ABORT", "set"},
    {"timeout", '\0', FlagValue::Required, "TIMEOUT", "<seconds>"},
    {"isolate", '\0', FlagValue::Optional, "ISOLATE", "0|1"},
};

// The settings given, as "VARIABLE=value" in order, for a compact table.
std::vector<std::string> givenSettings(const CommandLine& line) {
  std::vector<std::string> given;
  for (const qor::harness::FlagSetting& setting : line.settings) {
    given.push_back(std::string(setting.variable) + "=" + setting.value);
  }
  return given;
}

TEST(CommandLineTest, ReadsFlagsAndFilters) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> settings;
    std::vector<std::string> filters;
    bool help = false;
  };
  const std::vector<Case> cases = {
      {{}, {}, {}},
      {{"parser::*", "lex*"}, {}, {"parser::*", "lex*"}},
      {{"--jobs=2"}, {"JOBS=2"}, {}},
      {{"--jobs", "2", "a"}, {"JOBS=2"}, {"a"}},
      {{"-j", "2"}, {"JOBS=2"}, {}},
      {{"-j4"}, {"JOBS=4"}, {}},
      {{"-j=4"}, {"JOBS=4"}, {}},
      // As with getopt, the rest of a letter that takes a value is its value.
      {{"-jobs"}, {"JOBS=obs"}, {}},
      // A value is taken as it stands, a "-" at its start included.
      {{"--timeout", "-1"}, {"TIMEOUT=-1"}, {}},
      {{"--jobs="}, {"JOBS="}, {}},
      {{"--jobs=a=b"}, {"JOBS=a=b"}, {}},
      // An optional value comes after "=" or attached, never from the next argument.
      {{"--list"}, {"LIST="}, {}},
      {{"--list=exact"}, {"LIST=exact"}, {}},
      {{"-l", "exact"}, {"LIST="}, {"exact"}},
      {{"-lexact"}, {"LIST=exact"}, {}},
      {{"--abort", "-a"}, {"ABORT=", "ABORT="}, {}},
      // A 0|1 setting without its value is on; its value comes after "=" only.
      {{"--isolate"}, {"ISOLATE=1"}, {}},
      {{"--isolate=0"}, {"ISOLATE=0"}, {}},
      {{"--isolate", "0"}, {"ISOLATE=1"}, {"0"}},
      // Of two values for one setting, both are kept in order: the reader takes the later.
      {{"-j2", "--jobs=3"}, {"JOBS=2", "JOBS=3"}, {}},
      // Filters and flags mix in any order.
      {{"a", "-a", "b", "--jobs=2", "c"}, {"ABORT=", "JOBS=2"}, {"a", "b", "c"}},
      // "--" ends the flags; after it every argument is a filter, another "--" too.
      {{"-a", "--", "-j", "--jobs=2", "--"}, {"ABORT="}, {"-j", "--jobs=2", "--"}},
      // "-" alone and the empty argument are filters, as they always were.
      {{"-", ""}, {}, {"-", ""}},
      {{"--help"}, {}, {}, true},
      {{"x", "-h", "-j2"}, {"JOBS=2"}, {"x"}, true},
      {{"--", "--help"}, {}, {"--help"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = qor::harness::parseCommandLine(c.arguments, Flags);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(givenSettings(line), c.settings);
    EXPECT_EQ(line.filters, c.filters);
    EXPECT_EQ(line.help, c.help);
  }
}

TEST(CommandLineTest, RefusesWithOneLineAndReadsNoFurther) {
  const std::string Hint = " (a filter that begins with \"-\" goes after --)\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--jbos=2"}, "Error: unknown flag \"--jbos\"; the nearest is --jobs" + Hint},
      {{"--job", "2"}, "Error: unknown flag \"--job\"; the nearest is --jobs" + Hint},
      {{"--abrot"}, "Error: unknown flag \"--abrot\"; the nearest is --abort" + Hint},
      {{"--timeuot=3"}, "Error: unknown flag \"--timeuot\"; the nearest is --timeout" + Hint},
      {{"--lists"}, "Error: unknown flag \"--lists\"; the nearest is --list" + Hint},
      {{"-x"}, "Error: unknown flag \"-x\"; the nearest is -h" + Hint},
      // A switch's letter takes nothing after it: no grouping of letters.
      {{"-ah"}, "Error: unknown flag \"-ah\"; the nearest is -h" + Hint},
      // A control character in an unknown flag is shown escaped, so the line stays one.
      {{"--abo\nrt"}, "Error: unknown flag \"--abo\\nrt\"; the nearest is --abort" + Hint},
      {{"--jobs"}, "Error: --jobs needs a value (<n>)\n"},
      {{"a", "-j"}, "Error: --jobs needs a value (<n>)\n"},
      {{"--abort=1"}, "Error: --abort takes no value; given \"1\"\n"},
      {{"--help="}, "Error: --help takes no value; given \"\"\n"},
      // The first refusal is the one shown, and reading stops there.
      {{"--abrot", "--jbos"}, "Error: unknown flag \"--abrot\"; the nearest is --abort" + Hint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = qor::harness::parseCommandLine(c.arguments, Flags);
    EXPECT_EQ(line.error, c.error);
  }
  const CommandLine stopped =
      qor::harness::parseCommandLine(std::vector<std::string>{"a", "--x", "b", "-j2"}, Flags);
  EXPECT_EQ(stopped.filters, std::vector<std::string>{"a"});
  EXPECT_TRUE(stopped.settings.empty());
}

TEST(CommandLineTest, EditDistanceCountsInsertionsDeletionsSubstitutionsAndSwaps) {
  struct Case {
    std::string_view from, to;
    std::size_t distance;
  };
  const std::vector<Case> cases = {
      {"", "", 0},         {"jobs", "jobs", 0}, {"", "jobs", 4},     {"jobs", "", 4},
      {"job", "jobs", 1},  {"jobs", "job", 1},  {"jibs", "jobs", 1}, {"jbos", "jobs", 1},
      {"ojbs", "jobs", 1}, {"sboj", "jobs", 3}, {"abc", "ca", 3},    {"kitten", "sitting", 3},
      {"--tag", "-t", 3},  {"--tags", "-t", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + std::string(c.to));
    EXPECT_EQ(qor::harness::editDistance(c.from, c.to), c.distance);
    EXPECT_EQ(qor::harness::editDistance(c.to, c.from), c.distance);
  }
}

TEST(CommandLineTest, TheNearestNameIsTheFirstOfTheLeastDistance) {
  const std::vector<std::string> names = {"--list", "-l", "--last", "--jobs"};
  EXPECT_EQ(qor::harness::nearestName("--lsit", names), "--list");
  EXPECT_EQ(qor::harness::nearestName("--lost", names), "--list");  // --list and --last tie
  EXPECT_EQ(qor::harness::nearestName("--lasts", names), "--last");
  EXPECT_EQ(qor::harness::nearestName("-j", names), "-l");
  EXPECT_EQ(qor::harness::nearestName("x", {}), "");
}

// ---- The settings table's flags

TEST(CommandLineTest, EveryFlagOfTheTableIsMadeFromItsEntryAndNamesOneSetting) {
  std::map<std::string, std::string> longNames;
  std::map<char, std::string> letters;
  for (const Flag& flag : qor::harness::settingFlags()) {
    EXPECT_TRUE(longNames.emplace(flag.longName, std::string(flag.variable)).second)
        << "--" << flag.longName << " twice";
    if (flag.shortName != '\0') {
      EXPECT_TRUE(letters.emplace(flag.shortName, flag.longName).second)
          << "-" << flag.shortName << " twice";
    }
  }
  EXPECT_EQ(longNames.at("help"), "");
  EXPECT_EQ(letters.at('h'), "help");
  for (const qor::harness::SettingDefinition& setting : qor::harness::settingTable()) {
    const std::string name = qor::harness::flagName(setting);
    if (!name.empty()) {
      EXPECT_EQ(longNames.at(name), setting.name);
    }
    // A letter needs a long flag beside it.
    EXPECT_TRUE(setting.shortFlag == '\0' || !name.empty()) << setting.name;
  }
}

TEST(CommandLineTest, FlagNamesComeFromTheVariables) {
  struct Case {
    std::string_view variable;
    std::string flag;  // empty: none
  };
  const std::vector<Case> cases = {
      {"QORTEST_JOBS", "jobs"},
      {"QORTEST_REPORT_JUNIT", "report-junit"},
      {"QORTEST_ABORT_ON_ERROR", "abort-on-error"},
      {"QORTEST_SUMMARY", "summary"},
      {"QORTEST_DURATIONS", "durations"},
      // Names that stand in for another setting's own, and other tools' conventions, have none.
      {"QORTEST_NO_COLOR", ""},
      {"QORTEST_JUNIT_XML", ""},
      {"NO_COLOR", ""},
      {"XML_OUTPUT_FILE", ""},
      {"TEST_SHARD_INDEX", ""},
      {"TEST_PREMATURE_EXIT_FILE", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    bool found = false;
    for (const qor::harness::SettingDefinition& setting : qor::harness::settingTable()) {
      if (setting.name == c.variable) {
        found = true;
        EXPECT_EQ(qor::harness::flagName(setting), c.flag);
      }
    }
    EXPECT_TRUE(found);
  }
  // A declared name wins over the one the variable would give.
  const qor::harness::SettingDefinition declared{"QORTEST_OUTPUT_LVL",
                                                 "<level>",
                                                 "",
                                                 "help",
                                                 qor::harness::SettingGroup::Console,
                                                 nullptr,
                                                 false,
                                                 'o',
                                                 "output-level"};
  EXPECT_EQ(qor::harness::flagName(declared), "output-level");
}

// ---- Settings read through flags

using Variables = std::map<std::string, std::string>;

ParsedSettings readWith(const Variables& variables, std::vector<std::string> arguments) {
  return qor::harness::readSettings(
      [&](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
      },
      std::move(arguments), "/start", CommandLineStyle::Flags);
}

// The settings that the cases below give, side by side.
struct Shown {
  std::optional<std::uint64_t> jobs;
  std::optional<std::string> tags;
  bool abortOnError;
  bool list;
  bool listTags;
  std::optional<std::uint64_t> slowestTests;
  bool showDurations;
  Summary summary;
  std::vector<qor::harness::ReportFile> reportFiles;
  std::optional<std::string> timeout;
  std::vector<std::string> filters;
  bool operator==(const Shown&) const = default;
};

Shown shown(const Settings& settings) {
  return {settings.jobs,
          settings.tags,
          settings.abortOnError,
          settings.list,
          settings.listTags,
          settings.slowestTests,
          settings.console.showDurations,
          settings.summary,
          settings.reportFiles,
          settings.timeout ? std::optional(settings.timeout->text) : std::nullopt,
          settings.filters};
}

TEST(CommandLineSettingsTest, AFlagGivesWhatItsVariableGives) {
  struct Case {
    Variables variables;
    std::vector<std::string> flags;
  };
  const std::vector<Case> cases = {
      {{{"QORTEST_JOBS", "2"}}, {"--jobs=2"}},
      {{{"QORTEST_JOBS", "2"}}, {"-j", "2"}},
      {{{"QORTEST_TAGS", "[io],~[slow]"}}, {"-t", "[io],~[slow]"}},
      {{{"QORTEST_ABORT_ON_ERROR", ""}}, {"-a"}},
      {{{"QORTEST_LIST", ""}}, {"--list"}},
      {{{"QORTEST_LIST", "tags"}}, {"--list=tags"}},
      {{{"QORTEST_DURATIONS", "3"}}, {"--durations", "3"}},
      {{{"QORTEST_SHOW_DURATIONS", ""}}, {"-d"}},
      {{{"QORTEST_SUMMARY", "off"}}, {"--summary=off"}},
      {{{"QORTEST_SUMMARY", "checks"}}, {"--summary=checks"}},
      {{{"QORTEST_SUMMARY", ""}}, {"--summary"}},
      {{{"QORTEST_REPORT_JUNIT", "out.xml"}}, {"--report-junit=out.xml"}},
      {{{"QORTEST_TIMEOUT", "30"}}, {"--timeout", "30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    std::vector<std::string> arguments = c.flags;
    arguments.push_back("parser::*");
    const ParsedSettings byFlags = readWith({}, arguments);
    const ParsedSettings byVariables = readWith(c.variables, {"parser::*"});
    ASSERT_EQ(byFlags.error, "");
    ASSERT_EQ(byVariables.error, "");
    EXPECT_TRUE(shown(byFlags.settings) == shown(byVariables.settings));
    EXPECT_FALSE(shown(byFlags.settings) == shown(readWith({}, {"parser::*"}).settings));
  }
}

TEST(CommandLineSettingsTest, AFlagWinsOverItsVariableAndTheLastFlagOverEarlierOnes) {
  const ParsedSettings parsed =
      readWith({{"QORTEST_JOBS", "8"}, {"QORTEST_TAGS", "[slow]"}, {"QORTEST_SUMMARY", "off"}},
               {"-j", "2", "--jobs=3", "--summary=full"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.settings.jobs, 3U);
  EXPECT_EQ(parsed.settings.tags, "[slow]");  // no flag given: the variable's
  EXPECT_EQ(parsed.settings.summary, Summary::Closing);
  // A flag's value wins even when a variable's would be refused.
  EXPECT_EQ(readWith({{"QORTEST_JOBS", "none"}}, {"-j2"}).settings.jobs, 2U);
}

TEST(CommandLineSettingsTest, ARefusedValueIsShownByTheFlagThatGaveIt) {
  struct Case {
    Variables variables;
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{}, {"-j", "0"}, "Error: --jobs=\"0\" must be at least 1\n"},
      {{}, {"--jobs=x"}, "Error: --jobs=\"x\" is not a whole number\n"},
      {{}, {"--durations=-1"}, "Error: --durations=\"-1\" is not a whole number\n"},
      {{},
       {"--tags", "io"},
       "Error: --tags=\"io\" is not a tag expression ([a][b] both, [a],[b] either, ~[a] not)\n"},
      {{}, {"--report-junit="}, "Error: --report-junit=\"\" names no file\n"},
      // The variable's own refusal names the variable.
      {{{"QORTEST_JOBS", "0"}}, {}, "Error: QORTEST_JOBS=\"0\" must be at least 1\n"},
      // A command line that cannot be read is refused before any value is judged.
      {{{"QORTEST_JOBS", "0"}},
       {"--jbos"},
       "Error: unknown flag \"--jbos\"; the nearest is --jobs (a filter that begins with \"-\" "
       "goes after --)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(readWith(c.variables, c.arguments).error, c.error);
  }
}

TEST(CommandLineSettingsTest, HelpIsAskedWhateverTheEnvironmentHolds) {
  const ParsedSettings parsed = readWith({{"QORTEST_JOBS", "0"}}, {"a", "--help"});
  EXPECT_TRUE(parsed.help);
  EXPECT_EQ(parsed.error, "");
  EXPECT_FALSE(readWith({}, {"a"}).help);
}

// A program that takes flags ends each run with the closing summary unless told otherwise; one
// that takes filters only keeps every argument a filter and adds no summary.
TEST(CommandLineSettingsTest, TheStyleDecidesTheSummaryAndWhatAnArgumentIs) {
  EXPECT_EQ(readWith({}, {}).settings.summary, Summary::Closing);
  EXPECT_EQ(readWith({}, {}).settings.commandLine, CommandLineStyle::Flags);
  const ParsedSettings filters = qor::harness::readSettings(
      [](const char*) -> std::optional<std::string> { return std::nullopt; },
      {"--jobs=2", "-h", "--"}, "/start");
  EXPECT_EQ(filters.error, "");
  EXPECT_FALSE(filters.help);
  EXPECT_EQ(filters.settings.summary, Summary::Off);
  EXPECT_EQ(filters.settings.commandLine, CommandLineStyle::Filters);
  EXPECT_FALSE(filters.settings.jobs);
  EXPECT_EQ(filters.settings.filters, (std::vector<std::string>{"--jobs=2", "-h", "--"}));
}

}  // namespace
