// attachSettingFormatters: each formatter built from the settings value alone.
#include "qor/harness/run/detail/setting_formatters.hpp"

#include <memory>

#include "qor/harness/report/detail/junit_formatter.hpp"
#include "qor/harness/report/detail/summary_formatter.hpp"
#include "qor/harness/run/detail/harness_state.hpp"

namespace qor::harness {

void attachSettingFormatters(const Settings& settings) {
  // Behind the console report, which ensureInitialized has put in front already.
  HarnessState& state = harnessState();
  if (settings.junitPath) {
    state.appendFormatter(std::make_shared<JunitFormatter>(*settings.junitPath));
  }
  if (settings.summary) {
    state.appendFormatter(std::make_shared<SummaryFormatter>());
  }
}

}  // namespace qor::harness
