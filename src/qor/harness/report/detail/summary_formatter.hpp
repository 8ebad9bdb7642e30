// QORTEST_SUMMARY: after each run's report, one line "N passed, M failed", then ", K skipped"
// when K > 0.
#pragma once

#include <string>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

class SummaryFormatter final : public OutputFormatter {
 public:
  void runEnded(const RunSummary& summary) override;
};

std::string summaryLine(const RunSummary& summary);

}  // namespace qor::harness
