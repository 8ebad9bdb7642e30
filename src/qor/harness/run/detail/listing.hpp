// QORTEST_LIST: the planned tests printed in run order, one per line, in place of the run:
// "suite::test", or with QORTEST_LIST=exact each test's exact selector, a space and its name,
// for a runner that registers each test on its own; with QORTEST_LIST=tags each tag of the
// planned tests, "<count> [tag]", in the order of the tags in lower case (tags that differ only in
// case are one, shown as first met).
#pragma once

#include "qor/harness/run/detail/run_order.hpp"

namespace qor::harness {

void listPlannedTests(const SuitePlan& plan, bool exactSelectors);
void listPlannedTags(const SuitePlan& plan);

}  // namespace qor::harness
