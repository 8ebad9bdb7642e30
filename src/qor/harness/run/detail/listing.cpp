// The listing, through the report's line writer.
#include "qor/harness/run/detail/listing.hpp"

#include "qor/harness/report/detail/line_writer.hpp"
#include "qor/harness/run/detail/exact_selector.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

void listPlannedTests(const SuitePlan& plan, bool exactSelectors) {
  QOR_FRAME();
  for (const PlannedTests& planned : plan) {
    const std::string_view suite = planned.suite->name();
    for (const TestCase* test : planned.tests) {
      if (exactSelectors) {
        QOR_AT(echoBinSafe({exactSelector(suite, test->name()), " ", suite, "::", test->name()}));
      } else {
        QOR_AT(echoBinSafe({suite, "::", test->name()}));
      }
    }
  }
}

}  // namespace qor::harness
