// Sections, tables and skips, through the running test's tracker.
#include "qor/harness/run/sections.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qor/harness/check/detail/test_control.hpp"
#include "qor/harness/report/detail/section_path.hpp"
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
  const std::vector<std::string> wantedNames = sectionPathNames(wanted);
  // The wanted path runs through this section, or this section lies inside the wanted one: the
  // shorter of the two paths begins the longer one, name by name.
  const std::size_t common = std::min(path.size() + 1, wantedNames.size());
  for (std::size_t i = 0; i < common; ++i) {
    if ((i < path.size() ? std::string_view(path[i]) : name) != wantedNames[i]) {
      return false;
    }
  }
  return true;
}

std::size_t enterTableRow(SourcePlace place, std::size_t rows, const void* table,
                          std::string (*label)(const void* table, std::size_t row)) {
  RunningTest* test = runningTestOnThisThread();
  if (test == nullptr || rows == 0) {
    return 0;
  }
  const std::lock_guard lock(harnessState().reportLock());
  const auto rowLabel = [&](std::size_t row) { return label(table, row); };
  const std::optional<std::string>& wanted = harnessState().settings().section;
  if (!wanted) {
    return test->sections.enterTable(place, rows, rowLabel);
  }
  // A row is a step of the path like a section: where the wanted path names rows of this table,
  // only those run.
  const std::vector<std::string> path = test->sections.path();
  return test->sections.enterTable(place, rows, rowLabel, [&](std::size_t row) {
    return onWantedSectionPath(path, label(table, row), *wanted);
  });
}

void skipTest(std::string_view reason) { throw TestSkipped{std::string(reason)}; }

}  // namespace qor::harness
