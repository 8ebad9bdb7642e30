// Harness start-up, lazy initialisation, test selection and formatter registration.
#include "qor/harness/run/initialization.hpp"

#include <string>
#include <utility>

#include "qor/harness/report/console_formatter.hpp"
#include "qor/harness/run/detail/exact_selector.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/startup.hpp"
#include "qor/harness/run/detail/test_tags.hpp"
#include "qor/harness/run/filter_match.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

// Takes the harness from start-up to the choice of each test. The functions after this one share
// the state behind harnessState(): addFormatter records there whether the console report is
// wanted, ensureInitialized acts on that at first use, and shouldRun reads only the settings. A
// program's formatters therefore have to be added before the first ensureInitialized if they are
// to replace the console.
void initHarness() {
  // Module-level code of the harness: its frame is named after the module.
  QOR_MODULE_FRAME("unittest");
  QOR_AT(startHarness());
}

void ensureInitialized() {
  QOR_FRAME();
  HarnessState& state = harnessState();
  // Once registered, the console is wanted no more: the work is done once.
  if (state.wantsConsole()) {
    // A refused setting leaves here before anything is registered.
    std::shared_ptr<OutputFormatter> formatter =
        QOR_AT(defaultConsoleFormatter(state.settings().console));
    state.registerConsole(std::move(formatter));
  }
}

// Selector, filters and tag expression can each reject the test; "named" gathers whether one of
// them picked it specifically, which matters only for hidden tests. With the tag "[.]", filter "*"
// selects a test but leaves it hidden, while "parse*" runs a matching one.
bool shouldRun(std::string_view suiteName, std::string_view testName, std::string_view tags) {
  QOR_FRAME();
  const Settings& settings = harnessState().settings();
  bool named = false;
  if (settings.exactTest) {
    if (!isExactSelectorOf(*settings.exactTest, suiteName, testName)) {
      return false;
    }
    named = true;
  }
  if (!settings.filters.empty()) {
    bool selected = false;
    // No early exit on a match: with "*" and "parse*", the first selects the test and only the
    // second names it.
    for (const std::string& filter : settings.filters) {
      if (QOR_AT(matchFilter(suiteName, testName, filter))) {
        selected = true;
        // Comparing with the name first lets "*" name a test that is itself called "*".
        named = named || filter == testName || !QOR_AT(selectsEverything(filter));
      }
    }
    if (!selected) {
      return false;
    }
  }
  const ParsedTags parsed = parseTags(tags);
  if (settings.tags) {
    std::string fault;
    const TagSelection selection = TagExpression::parse(*settings.tags, fault).select(parsed.names);
    if (selection == TagSelection::Unselected) {
      return false;
    }
    named = named || selection == TagSelection::Named;
  }
  return named || !hidesTest(parsed.names);
}

void addFormatter(std::shared_ptr<OutputFormatter> formatter, ConsoleReport console) {
  QOR_FRAME();
  HarnessState& state = harnessState();
  // Checked before any change, so a refused call leaves the console choice and the formatters as
  // they were.
  if (console == ConsoleReport::Instead && state.consoleRegistered()) {
    QOR_AT(runtime::raiseExceptionEx(
        runtime::ValueError("addFormatter: the console report is already registered; ask for "
                            "ConsoleReport::Instead before the first suite runs"),
        "ValueError"));
  }
  state.chooseConsole(console);
  state.appendFormatter(std::move(formatter));
}

}  // namespace qor::harness
