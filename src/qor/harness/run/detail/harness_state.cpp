// The storage of the harness state, built on first use and never destroyed, so that a check in
// a static destructor or an exit handler still finds it.
#include "qor/harness/run/detail/harness_state.hpp"

#include <utility>

namespace qor::harness {

void HarnessState::appendFormatter(std::shared_ptr<OutputFormatter> formatter) {
  formatters_.push_back(std::move(formatter));
}

void HarnessState::replaceFormatters(std::vector<std::shared_ptr<OutputFormatter>> formatters) {
  formatters_ = std::move(formatters);
  consoleRegistered_ = true;
}

void HarnessState::registerConsole(std::shared_ptr<OutputFormatter> console) {
  if (!consoleAside_) {
    formatters_.insert(formatters_.begin(), std::move(console));
  }
  consoleRegistered_ = true;
}

HarnessState& harnessState() noexcept {
  static HarnessState* const state = new HarnessState;
  return *state;
}

void HarnessState::reset() {
  const std::lock_guard lock(reportLock_);
  settings_ = Settings{};
  formatters_.clear();
  consoleRegistered_ = false;
  consoleBeside_ = false;
  consoleAside_ = false;
  runningTest_.store(nullptr);
}

}  // namespace qor::harness
