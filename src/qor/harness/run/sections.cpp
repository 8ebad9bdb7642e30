// Sections, tables and skips, through the running test's tracker.
#include "qor/harness/run/sections.hpp"

#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "qor/harness/check/detail/test_control.hpp"
#include "qor/harness/run/detail/failure_report.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/running_test.hpp"
#include "qor/harness/run/detail/section_choice.hpp"

namespace qor::harness {

Section::Section(SourcePlace place, std::string_view name) {
  RunningTest* test = runningTestOnThisThread();
  if (test == nullptr) {
    return;
  }
  // Failures of other threads read the path.
  const std::lock_guard lock(harnessState().reportLock());
  const std::optional<std::string>& wanted = harnessState().settings().section;
  if (wanted && !onWantedSectionPath(test->sections.path(), name, *wanted)) {
    entered_ = false;
    return;
  }
  tracked_ = true;
  uncaught_ = std::uncaught_exceptions();
  depth_ = test->sections.depth();
  entered_ = test->sections.enter(place, name);
}

Section::~Section() {
  RunningTest* test = runningTestOnThisThread();
  if (!tracked_ || !entered_ || test == nullptr) {
    return;
  }
  const bool raised = std::uncaught_exceptions() > uncaught_;
  const std::lock_guard lock(harnessState().reportLock());
  if (raised && test->unwoundSections.empty()) {
    test->unwoundSections = test->sections.path();
  }
  test->sections.leaveTo(
      depth_, raised ? SectionTracker::Leave::ByException : SectionTracker::Leave::AtEnd);
}

bool onWantedSectionPath(std::span<const std::string> path, std::string_view name,
                         std::string_view wanted) {
  std::string own;
  for (const std::string& step : path) {
    own.append(step).append(" / ");
  }
  own += name;
  // The wanted path runs through this section, or this section lies inside the wanted one.
  const auto leadsTo = [](std::string_view shorter, std::string_view longer) {
    return longer.starts_with(shorter) &&
           (longer.size() == shorter.size() || longer.substr(shorter.size()).starts_with(" / "));
  };
  return leadsTo(own, wanted) || leadsTo(wanted, own);
}

std::size_t enterTableRow(SourcePlace place, std::size_t rows, const void* table,
                          std::string (*label)(const void* table, std::size_t row)) {
  RunningTest* test = runningTestOnThisThread();
  if (test == nullptr || rows == 0) {
    return 0;
  }
  const std::lock_guard lock(harnessState().reportLock());
  return test->sections.enterTable(place, rows, [&](std::size_t row) { return label(table, row); });
}

void skipTest(std::string_view reason) { throw TestSkipped{std::string(reason)}; }

}  // namespace qor::harness
