// Resets everything the harness keeps between runs, before and after each test.
#include "harness_fixture.hpp"

#include <utility>

#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/program.hpp"

namespace qor::harness::testing_support {

namespace {
void resetHarness() {
  harnessState().reset();
  runtime::storeCommandLine(0, nullptr);
  runtime::setProgramResult(0);
}
}  // namespace

void HarnessFixture::SetUp() {
  resetHarness();
  log.clear();
  // With no recorder set, the next addRecorder call, made directly or by failuresOf, fills it
  // again.
  recorder = nullptr;
}

void HarnessFixture::TearDown() { resetHarness(); }

std::shared_ptr<RecordingFormatter> HarnessFixture::addRecorder(std::string label) {
  auto added = std::make_shared<RecordingFormatter>(log, std::move(label));
  harnessState().appendFormatter(added);
  // Only the first formatter added becomes recorder, the one failuresOf reads; a later one is
  // reached through the returned pointer.
  if (recorder == nullptr) {
    recorder = added;
  }
  return added;
}

void HarnessFixture::useFilters(std::vector<std::string> filters) {
  // Changes a copy of the current settings and hands it back, so the other settings stay as they
  // are; the filters are replaced, not added to.
  Settings settings = harnessState().settings();
  settings.filters = std::move(filters);
  harnessState().useSettings(std::move(settings));
}

std::string checkMessage(const char* file, int line, int column, const std::string& expression) {
  return std::string(file) + "(" + std::to_string(line) + ", " + std::to_string(column) +
         "): Check failed: " + expression;
}

}  // namespace qor::harness::testing_support
