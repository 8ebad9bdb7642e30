// The console report's settings: the output level parse (accepted spellings, refused ones with
// their exact message and the raise's frame), the console built from the settings, and the
// colour decision over each colour choice on a terminal and on a pipe.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "qor/harness/report/console_formatter.hpp"
#include "qor/harness/report/console_settings.hpp"
#include "qor/runtime/exceptions.hpp"
#include "support/stdout_redirect.hpp"
#include "tests/support/descriptors.hpp"

namespace {

using qor::harness::ColorChoice;
using qor::harness::ConsoleSettings;
using qor::harness::OutputLevel;
using qor::harness::parseEnum;

// The first character must match exactly. After it, letter case does not matter and underscores
// are dropped, so "P_R_I_N_T_NONE" and "Print_None" both reduce to the same letters as PRINT_NONE.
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

// "print_all" fails on its lower-case first letter, and "_PRINT_ALL" because a leading underscore
// is the first character and is therefore not dropped.
TEST(ParseEnumTest, RefusedTextsRaiseValueErrorNamingTheTextAsGiven) {
  // The first character is kept as is; spaces and digits are not dropped.
  for (const std::string text :
       {"print_all", "PRINT ALL", "", "none", "bogus", "_PRINT_ALL", "PRINT_ALL2", "print_none"}) {
    SCOPED_TRACE(text);
    try {
      parseEnum(text);
      // Records a failure without leaving the test, so the remaining texts are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const qor::runtime::ValueError& e) {
      EXPECT_EQ(e.message, "Invalid enum value: " + text);
      EXPECT_STREQ(e.name, "ValueError");
      // Stops here on an empty trace, because calling back() on it would be undefined. The last
      // entry is the innermost frame, the function that raised.
      ASSERT_FALSE(e.trace.empty());
      EXPECT_STREQ(e.trace.back().procname, "parseEnum");
    }
  }
}

TEST(DefaultConsoleFormatterTest, LevelFromTheSettingsOrTheDefault) {
  struct Row {
    std::optional<std::string> level;
    OutputLevel expected;
  };
  // PRINT_ALL is the default when no level is set; a level that is present goes through the same
  // lenient spelling rules as parseEnum.
  const std::vector<Row> rows = {{std::nullopt, OutputLevel::PRINT_ALL},
                                 {"Print_None", OutputLevel::PRINT_NONE},
                                 {"PRINT_FAILURES", OutputLevel::PRINT_FAILURES}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level.value_or("(absent)"));
    ConsoleSettings settings;
    settings.outputLevel = row.level;
    // Always makes the colour result independent of where standard output goes while the tests
    // run.
    settings.color = ColorChoice::Always;
    const auto formatter = qor::harness::defaultConsoleFormatter(settings);
    EXPECT_EQ(formatter->outputLevel(), row.expected);
    EXPECT_TRUE(formatter->colorOutput());
    EXPECT_FALSE(formatter->inSuite());
    EXPECT_FALSE(formatter->inTest());
  }
}

// The default stands in only for an absent level. One that is present but unknown raises and does
// not fall back to PRINT_ALL.
TEST(DefaultConsoleFormatterTest, UnknownLevelRaisesThroughParseEnum) {
  ConsoleSettings settings;
  settings.outputLevel = "";
  try {
    qor::harness::defaultConsoleFormatter(settings);
    FAIL() << "accepted the empty level";
  } catch (const qor::runtime::ValueError& e) {
    EXPECT_EQ(e.message, "Invalid enum value: ");
    // The size is asserted before the entries are indexed. Frames run from the outer call to the
    // inner one, so defaultConsoleFormatter comes first and parseEnum, where the error starts,
    // second.
    ASSERT_EQ(e.trace.size(), 2U);
    EXPECT_STREQ(e.trace[0].procname, "defaultConsoleFormatter");
    EXPECT_STREQ(e.trace[1].procname, "parseEnum");
  }
}

TEST(ColorOutputTest, TheChoiceOrWhetherStandardOutputIsATerminal) {
  using qor::harness::testing_support::StdoutRedirect;
  // Both descriptor pairs are opened once and stay open for the whole loop, since every choice is
  // tried on each of them.
  const qor::testing::DescriptorPair terminal = qor::testing::openTerminal();
  const qor::testing::DescriptorPair pipe = qor::testing::openPipe();
  // Each row gives the choice, the result on a terminal and the result on a pipe. Only
  // ColorChoice::Terminal depends on the descriptor; Always and Never give the same answer on
  // both.
  for (const auto& [choice, onTerminal, onPipe] :
       {std::tuple{ColorChoice::Terminal, true, false}, std::tuple{ColorChoice::Always, true, true},
        std::tuple{ColorChoice::Never, false, false}}) {
    ConsoleSettings settings;
    settings.color = choice;
    {
      // Each redirect has its own block, so this one has ended before the pipe takes its place.
      const StdoutRedirect redirect(terminal.writeEnd.get());
      EXPECT_EQ(qor::harness::colorOutput(settings), onTerminal);
    }
    {
      const StdoutRedirect redirect(pipe.writeEnd.get());
      EXPECT_EQ(qor::harness::colorOutput(settings), onPipe);
    }
  }
}

}  // namespace
