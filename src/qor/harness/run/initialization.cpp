// Harness start-up, lazy initialisation, test selection and formatter registration.
#include "qor/harness/run/initialization.hpp"

#include <string>
#include <utility>

#include "qor/harness/report/console_formatter.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/filter_match.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/loop_guards.hpp"
#include "qor/runtime/program.hpp"

namespace qor::harness {

void initHarness() {
  // Module-level code of the harness: its frame is named after the module.
  QOR_MODULE_FRAME("unittest");
  HarnessState& state = harnessState();
  state.setAbortOnError(false);
  if (QOR_AT(runtime::existsEnv("QORTEST_ABORT_ON_ERROR"))) {
    state.setAbortOnError(true);
  }
}

void ensureInitialized() {
  QOR_FRAME();
  HarnessState& state = harnessState();
  if (state.wantsConsole()) {
    // A refused setting leaves here before anything is registered or any filter read.
    std::shared_ptr<OutputFormatter> formatter = QOR_AT(defaultConsoleFormatter());
    state.registerConsole(std::move(formatter));
  }
  const int count = QOR_AT(runtime::paramCount());
  for (int position = 1; position <= count; ++position) {
    state.addFilter(QOR_AT(runtime::paramStr(position)));
  }
}

bool shouldRun(std::string_view suiteName, std::string_view testName) {
  QOR_FRAME();
  const std::unordered_set<std::string>& filters = harnessState().filters();
  if (filters.empty()) {
    return true;
  }
  const std::size_t lengthAtStart = filters.size();
  for (const std::string& filter : filters) {
    if (QOR_AT(matchFilter(suiteName, testName, filter))) {
      return true;
    }
    QOR_AT(runtime::assertSetLengthUnchanged(lengthAtStart, filters.size()));
  }
  return false;
}

void addFormatter(std::shared_ptr<OutputFormatter> formatter, ConsoleReport console) {
  QOR_FRAME();
  HarnessState& state = harnessState();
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
