// Harness start-up, lazy initialisation and test selection over the thread's harness state.
#include "qor/harness/initialization.hpp"

#include <string>

#include "qor/harness/console_formatter.hpp"
#include "qor/harness/filter_match.hpp"
#include "qor/harness/harness_state.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/loop_guards.hpp"
#include "qor/runtime/program.hpp"

namespace qor::harness {

void initHarness() {
  // Module-level code of the harness: its frame is named after the module.
  QOR_MODULE_FRAME("unittest");
  HarnessState& state = harnessState();
  state.abortOnError = false;
  if (QOR_AT(runtime::existsEnv("QORTEST_ABORT_ON_ERROR"))) {
    state.abortOnError = true;
  }
}

void ensureInitialized() {
  QOR_FRAME();
  HarnessState& state = harnessState();
  if (state.formatters.empty()) {
    // A refused setting leaves here before anything is registered or any filter read.
    std::shared_ptr<OutputFormatter> formatter = QOR_AT(defaultConsoleFormatter());
    state.formatters.push_back(std::move(formatter));
  }
  const int count = QOR_AT(runtime::paramCount());
  for (int position = 1; position <= count; ++position) {
    state.testsFilters.insert(QOR_AT(runtime::paramStr(position)));
  }
}

bool shouldRun(std::string_view suiteName, std::string_view testName) {
  QOR_FRAME();
  const std::unordered_set<std::string>& filters = harnessState().testsFilters;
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

}  // namespace qor::harness
