// Lazy initialisation and selection: the console formatter built once from the settings, a
// formatter already registered kept, a refused output level leaving the formatters untouched,
// and shouldRun over the filters and the exact selector.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qor/harness/run/detail/exact_selector.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/unittest.hpp"
#include "qor/runtime/exceptions.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::harnessState;
using qor::harness::Settings;
using qor::harness::testing_support::HarnessFixture;

// The tests here share the state behind harnessState(), and order matters in them: settings are
// put in place first, then ensureInitialized reads them and decides on the console formatter.
class InitializationTest : public HarnessFixture {};

TEST_F(InitializationTest, BuildsTheConsoleFormatterOnceFromTheSettings) {
  Settings settings;
  settings.console.outputLevel = "PRINT_FAILURES";
  settings.console.color = qor::harness::ColorChoice::Never;
  harnessState().useSettings(settings);
  qor::harness::ensureInitialized();
  ASSERT_EQ(harnessState().formatters().size(), 1U);
  // The list holds pointers to the base type, so the cast is what shows that a console formatter
  // was built; a null result ends the test before console is dereferenced.
  const auto console = std::dynamic_pointer_cast<qor::harness::ConsoleOutputFormatter>(
      harnessState().formatters().front());
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->outputLevel(), qor::harness::OutputLevel::PRINT_FAILURES);
  EXPECT_FALSE(console->colorOutput());

  // Again: nothing changes, the same formatter stays.
  qor::harness::ensureInitialized();
  ASSERT_EQ(harnessState().formatters().size(), 1U);
  // Compared by address: a formatter rebuilt from the same settings would keep the size at 1 but
  // not be this object.
  EXPECT_EQ(harnessState().formatters().front(), console);
}

TEST_F(InitializationTest, KeepsAFormatterAlreadyRegistered) {
  // Registered before the first initialisation, so the list is not empty when the console is
  // decided on and none is added.
  auto recorder = addRecorder();
  qor::harness::ensureInitialized();
  ASSERT_EQ(harnessState().formatters().size(), 1U);
  EXPECT_EQ(harnessState().formatters().front(), recorder);
}

TEST_F(InitializationTest, FormattersAddedLaterLeaveTheConsoleDecisionAsItWas) {
  Settings settings;
  settings.console.color = qor::harness::ColorChoice::Never;
  harnessState().useSettings(settings);
  qor::harness::ensureInitialized();
  auto beside = addRecorder();
  qor::harness::addFormatter(std::make_shared<qor::harness::OutputFormatter>());
  qor::harness::ensureInitialized();
  ASSERT_EQ(harnessState().formatters().size(), 3U);
  EXPECT_NE(std::dynamic_pointer_cast<qor::harness::ConsoleOutputFormatter>(
                harnessState().formatters().front()),
            nullptr);
  EXPECT_EQ(harnessState().formatters()[1], beside);

  // Left out: a formatter appended afterwards, as the settings' ones are, brings no console.
  harnessState().reset();
  // After the reset nothing is registered and the decision is open again. Instead settles it
  // without a console, and the recorder added later must not reopen it.
  auto instead = std::make_shared<qor::harness::OutputFormatter>();
  qor::harness::addFormatter(instead, qor::harness::ConsoleReport::Instead);
  qor::harness::ensureInitialized();
  auto appended = addRecorder();
  qor::harness::ensureInitialized();
  EXPECT_EQ(harnessState().formatters(),
            (std::vector<std::shared_ptr<qor::harness::OutputFormatter>>{instead, appended}));
}

TEST_F(InitializationTest, RefusedOutputLevelLeavesTheFormattersUntouched) {
  Settings settings;
  settings.console.outputLevel = "bogus";
  harnessState().useSettings(settings);
  // The level is a plain string until here: useSettings takes "bogus" without complaint, and the
  // name is refused when the formatter is to be built.
  EXPECT_THROW(qor::harness::ensureInitialized(), qor::runtime::ValueError);
  EXPECT_TRUE(harnessState().formatters().empty());
}

TEST_F(InitializationTest, FiltersAndTheExactSelectorChooseTests) {
  EXPECT_TRUE(qor::harness::shouldRun("any", "thing"));
  useFilters({"x", "y"});
  EXPECT_FALSE(qor::harness::shouldRun("any", "thing"));
  useFilters({"x", "thing"});
  EXPECT_TRUE(qor::harness::shouldRun("any", "thing"));

  // The exact selector names one test, whatever its names hold, and the filters still apply.
  Settings settings;
  settings.exactTest = qor::harness::exactSelector("a::b", "c*: d");
  // These settings hold no filters, so the earlier "x" and "thing", which would refuse this test,
  // no longer apply.
  harnessState().useSettings(settings);
  EXPECT_TRUE(qor::harness::shouldRun("a::b", "c*: d"));
  // Joined by "::" these names read the same as the pair above; the encoded colons keep the two
  // pairs apart.
  EXPECT_FALSE(qor::harness::shouldRun("a", "b::c*: d"));
  EXPECT_FALSE(qor::harness::shouldRun("a::b", "c*: de"));
  useFilters({"other"});
  EXPECT_FALSE(qor::harness::shouldRun("a::b", "c*: d"));
}

// Only the selector exactSelector makes names a test: another spelling of the same names, a part
// of it, or more, names none.
TEST(ExactSelectorTest, NamesItsTestOnlyWhenSpelledExactlyAsMade) {
  using qor::harness::exactSelector;
  using qor::harness::isExactSelectorOf;
  const std::vector<std::pair<std::string, std::string>> names{
      {"radar_lock", "lock from 0 degrees"},
      {"A::b", "x;[y]\xE2\x80\x94%~"},
      {"", ""},
      {"a", "::"}};
  for (const auto& [suite, test] : names) {
    const std::string selector = exactSelector(suite, test);
    EXPECT_TRUE(isExactSelectorOf(selector, suite, test)) << selector;
    // For the empty names the selector is "::", so the spellings refused are "::x" and ":".
    EXPECT_FALSE(isExactSelectorOf(selector + "x", suite, test)) << selector;
    EXPECT_FALSE(isExactSelectorOf(selector.substr(0, selector.size() - 1), suite, test))
        << selector;
  }
  // Percent-decoding would give the right names in this line and the next: %3a is a colon in
  // lower-case hex, and %41 is an A that needs no encoding.
  EXPECT_FALSE(isExactSelectorOf("A%3a%3Ab::x", "A::b", "x"));
  EXPECT_FALSE(isExactSelectorOf("%41::x", "A", "x"));
  EXPECT_FALSE(isExactSelectorOf("a::b::c", "a::b", "c"));
  EXPECT_FALSE(isExactSelectorOf("a::b::c", "a", "b::c"));
  EXPECT_FALSE(isExactSelectorOf("a:b", "a", "b"));
  EXPECT_TRUE(isExactSelectorOf("a%3A%3Ab::c", "a::b", "c"));
}

// In these names letters, digits, "_" and "~" stand as they are; the other bytes become % and two
// upper-case hex digits, % itself included, so an escape cannot be mistaken for text. The em dash
// takes three escapes, one per byte.
TEST(ExactSelectorTest, EncodesEveryByteButTheUnreservedOnes) {
  EXPECT_EQ(qor::harness::exactSelector("radar_lock", "lock from 0 degrees"),
            "radar_lock::lock%20from%200%20degrees");
  EXPECT_EQ(qor::harness::exactSelector("A::b", "x;[y]\xE2\x80\x94%~"),
            "A%3A%3Ab::x%3B%5By%5D%E2%80%94%25~");
  EXPECT_EQ(qor::harness::exactSelector("", ""), "::");
}

}  // namespace
