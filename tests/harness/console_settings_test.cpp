// The console report's settings: the output level parse (accepted spellings, refused ones with
// their exact message and the raise's frame), and the colour decision over every combination
// of QORTEST_COLOR, QORTEST_NO_COLOR and whether standard output is a terminal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qor/harness/report/console_formatter.hpp"
#include "qor/harness/report/console_settings.hpp"
#include "qor/runtime/exceptions.hpp"
#include "support/environment_guard.hpp"
#include "support/stdout_redirect.hpp"
#include "tests/support/descriptors.hpp"

namespace {

using qor::harness::OutputLevel;
using qor::harness::parseEnum;
using qor::harness::testing_support::EnvironmentGuard;

TEST(ParseEnumTest, AcceptedSpellings) {
  struct Row {
    std::string text;
    OutputLevel level;
  };
  const std::vector<Row> rows = {
      {"PRINT_ALL", OutputLevel::PRINT_ALL},
      {"PRINT_FAILURES", OutputLevel::PRINT_FAILURES},
      {"PRINT_NONE", OutputLevel::PRINT_NONE},
      {"Print_Failures", OutputLevel::PRINT_FAILURES},
      {"PrintFailures", OutputLevel::PRINT_FAILURES},
      {"P_R_I_N_T_NONE", OutputLevel::PRINT_NONE},
      {"Print_None", OutputLevel::PRINT_NONE},
      {"PRINTNONE", OutputLevel::PRINT_NONE},
      {"Printall", OutputLevel::PRINT_ALL},
      {"PRINT__ALL_", OutputLevel::PRINT_ALL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parseEnum(row.text), row.level);
  }
}

TEST(ParseEnumTest, RefusedTextsRaiseValueErrorNamingTheTextAsGiven) {
  // The first character is kept as is; spaces and digits are not dropped.
  for (const std::string text :
       {"print_all", "PRINT ALL", "", "none", "bogus", "_PRINT_ALL", "PRINT_ALL2", "print_none"}) {
    SCOPED_TRACE(text);
    try {
      parseEnum(text);
      ADD_FAILURE() << "accepted";
    } catch (const qor::runtime::ValueError& e) {
      EXPECT_EQ(e.message, "Invalid enum value: " + text);
      EXPECT_STREQ(e.name, "ValueError");
      ASSERT_FALSE(e.trace.empty());
      EXPECT_STREQ(e.trace.back().procname, "parseEnum");
    }
  }
}

TEST(DefaultConsoleFormatterTest, LevelFromTheEnvironmentOrTheDefault) {
  struct Row {
    std::optional<std::string> level;
    OutputLevel expected;
  };
  const std::vector<Row> rows = {{std::nullopt, OutputLevel::PRINT_ALL},
                                 {"Print_None", OutputLevel::PRINT_NONE},
                                 {"PRINT_FAILURES", OutputLevel::PRINT_FAILURES}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level.value_or("(absent)"));
    EnvironmentGuard environment;
    environment.set("QORTEST_OUTPUT_LVL", row.level);
    environment.set("QORTEST_COLOR", "always");
    const auto formatter = qor::harness::defaultConsoleFormatter();
    EXPECT_EQ(formatter->outputLevel(), row.expected);
    EXPECT_TRUE(formatter->colorOutput());
    EXPECT_FALSE(formatter->inSuite());
    EXPECT_FALSE(formatter->inTest());
  }
}

TEST(DefaultConsoleFormatterTest, UnknownLevelRaisesThroughParseEnum) {
  EnvironmentGuard environment;
  environment.set("QORTEST_OUTPUT_LVL", "");
  try {
    qor::harness::defaultConsoleFormatter();
    FAIL() << "accepted the empty level";
  } catch (const qor::runtime::ValueError& e) {
    EXPECT_EQ(e.message, "Invalid enum value: ");
    ASSERT_EQ(e.trace.size(), 2U);
    EXPECT_STREQ(e.trace[0].procname, "defaultConsoleFormatter");
    EXPECT_STREQ(e.trace[1].procname, "parseEnum");
  }
}

TEST(ColorOutputTest, EnvironmentOverTheTerminalAnswer) {
  struct Row {
    std::optional<std::string> color;
    bool noColorPresent;
    bool terminal;
    bool expected;
  };
  std::vector<Row> rows;
  for (const bool terminal : {false, true}) {
    for (const bool noColor : {false, true}) {
      // Absent: the terminal answer, unless QORTEST_NO_COLOR turns colour off.
      rows.push_back({std::nullopt, noColor, terminal, terminal && !noColor});
      // Present: QORTEST_NO_COLOR is not looked at.
      rows.push_back({"never", noColor, terminal, false});
      rows.push_back({"always", noColor, terminal, true});
      for (const char* other : {"auto", "Always", "on", "off", ""}) {
        rows.push_back({other, noColor, terminal, terminal});
      }
    }
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << "QORTEST_COLOR=" << row.color.value_or("(absent)") << " QORTEST_NO_COLOR "
                 << row.noColorPresent << " terminal " << row.terminal);
    EnvironmentGuard environment;
    environment.set("QORTEST_COLOR", row.color);
    environment.set("QORTEST_NO_COLOR",
                    row.noColorPresent ? std::optional<std::string>("") : std::nullopt);
    EXPECT_EQ(qor::harness::colorOutputFrom(row.terminal), row.expected);
  }
}

TEST(ColorOutputTest, StartsFromWhetherStandardOutputIsATerminal) {
  using qor::harness::testing_support::StdoutRedirect;
  EnvironmentGuard environment;
  environment.set("QORTEST_COLOR", std::nullopt);
  environment.set("QORTEST_NO_COLOR", std::nullopt);
  const qor::testing::DescriptorPair terminal = qor::testing::openTerminal();
  const qor::testing::DescriptorPair pipe = qor::testing::openPipe();
  bool onTerminal = false;
  bool onPipe = true;
  {
    const StdoutRedirect redirect(terminal.writeEnd.get());
    onTerminal = qor::harness::colorOutput();
  }
  {
    const StdoutRedirect redirect(pipe.writeEnd.get());
    onPipe = qor::harness::colorOutput();
  }
  EXPECT_TRUE(onTerminal);
  EXPECT_FALSE(onPipe);
}

}  // namespace
