// The deliveries of a test's end and a suite's end, each in a frame of its own as the run
// protocol's steps.
#include "qor/harness/run/detail/delivery.hpp"

#include "qor/runtime/frames.hpp"

namespace qor::harness {

void testEnded(const TestResult& testResult) {
  QOR_FRAME();
  if (ProgressLine* const progress = progressLine()) {
    const std::lock_guard lock(harnessState().reportLock());
    progress->testEnded(testResult.status == TestStatus::FAILED);
  }
  QOR_AT(deliverToFormatters([&](OutputFormatter& formatter) { formatter.testEnded(testResult); }));
}

void suiteEnded() {
  QOR_FRAME();
  QOR_AT(deliverToFormatters([](OutputFormatter& formatter) { formatter.suiteEnded(); }));
}

}  // namespace qor::harness
