// Delivering one event to every registered formatter, first to last, on the calling thread,
// under the report lock, the progress line erased first. A null entry raises NilAccessDefect before
// its call; a change of the list's length raises AssertionDefect right after the step during which
// it happened. Keeps no frame: the walk is part of whatever delivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/run_progress.hpp"
#include "qor/runtime/defects.hpp"
#include "qor/runtime/loop_guards.hpp"

namespace qor::harness {

template <class Notify>
void deliverToFormatters(Notify&& notify) {
  HarnessState& state = harnessState();
  const std::lock_guard lock(state.reportLock());
  // Whatever a formatter writes takes the progress line's place.
  if (ProgressLine* const progress = progressLine()) {
    progress->erase();
  }
  const std::vector<std::shared_ptr<OutputFormatter>>& formatters = state.formatters();
  const std::size_t lengthAtStart = formatters.size();
  for (std::size_t i = 0; i < lengthAtStart; ++i) {
    // A copy of the reference keeps the formatter alive through its own call.
    const std::shared_ptr<OutputFormatter> formatter =
        runtime::checkedAt(formatters, static_cast<std::int64_t>(i));
    runtime::chckNilDisp(formatter.get());
    notify(*formatter);
    runtime::assertSeqLengthUnchanged(lengthAtStart, formatters.size());
  }
}

// The harness-level deliveries of a test's end and a suite's end, each keeping its frame.
void testEnded(const TestResult& testResult);
void suiteEnded();

}  // namespace qor::harness
