// QORTEST_SUMMARY: after each run's report, one line "N passed, M failed", then ", K skipped"
// when K > 0; with QORTEST_SUMMARY=checks, then ", C checks" (the checks the run evaluated).
#pragma once

#include <string>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

class SummaryFormatter final : public OutputFormatter {
 public:
  explicit SummaryFormatter(bool checks = false) noexcept : checks_(checks) {}
  void runEnded(const RunSummary& summary) override;

 private:
  bool checks_;
};

std::string summaryLine(const RunSummary& summary, bool checks = false);

}  // namespace qor::harness
