// The storage of the harness state, one instance per thread built on first use, and the
// operations that change more than one field.
#include "qor/harness/run/detail/harness_state.hpp"

#include <utility>

namespace qor::harness {

void HarnessState::appendFormatter(std::shared_ptr<OutputFormatter> formatter) {
  formatters_.push_back(std::move(formatter));
}

void HarnessState::registerConsole(std::shared_ptr<OutputFormatter> console) {
  formatters_.insert(formatters_.begin(), std::move(console));
  consoleRegistered_ = true;
}

void HarnessState::setCheckFailure(CheckFailure failure) {
  check_ = std::move(failure);
  hasCheck_ = true;
}

void HarnessState::setException(UnhandledException exception) {
  exception_ = std::move(exception);
  hasException_ = true;
}

void HarnessState::clearFailure() noexcept {
  checkpoints_.clear();
  hasCheck_ = false;
  hasException_ = false;
}

void HarnessState::countTest(TestStatus status) noexcept {
  switch (status) {
    case TestStatus::OK:
      ++tally_.passed;
      break;
    case TestStatus::FAILED:
      ++tally_.failed;
      break;
    case TestStatus::SKIPPED:
      ++tally_.skipped;
      break;
  }
}

namespace {
HarnessState& threadState() noexcept {
  thread_local HarnessState state;
  return state;
}
}  // namespace

HarnessState& harnessState() noexcept { return threadState(); }

void resetHarnessState() { threadState() = HarnessState{}; }

}  // namespace qor::harness
