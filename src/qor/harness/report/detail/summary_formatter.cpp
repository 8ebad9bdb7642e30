// The summary line, through the report's line writer.
#include "qor/harness/report/detail/summary_formatter.hpp"

#include <cstdint>

#include "qor/harness/report/detail/line_writer.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

void SummaryFormatter::runEnded(const RunSummary& summary) {
  QOR_FRAME();
  QOR_AT(echoBinSafe({summaryLine(summary, checks_)}));
}

std::string summaryLine(const RunSummary& summary, bool checks) {
  std::string line;
  text::addInt(line, static_cast<std::int64_t>(summary.passed));
  line += " passed, ";
  text::addInt(line, static_cast<std::int64_t>(summary.failed));
  line += " failed";
  if (summary.skipped > 0) {
    line += ", ";
    text::addInt(line, static_cast<std::int64_t>(summary.skipped));
    line += " skipped";
  }
  if (checks) {
    line += ", ";
    text::addInt(line, static_cast<std::int64_t>(summary.checks));
    line += " checks";
  }
  return line;
}

}  // namespace qor::harness
