// The registry of file report formats: one entry per format, with its variables.
#include "qor/harness/report/detail/file_formats.hpp"

#include "qor/harness/report/detail/junit_formatter.hpp"
#include "qor/harness/report/detail/tap_formatter.hpp"

namespace qor::harness {

namespace {

// Order is precedence: the first variable set names the path, so a new spelling placed higher
// would override those below it.
constexpr FileFormatVariable JunitVariables[] = {
    {"QORTEST_REPORT_JUNIT", "also write a JUnit XML report to the path"},
    {"QORTEST_JUNIT_XML", "as QORTEST_REPORT_JUNIT, when that is unset"},
    {"XML_OUTPUT_FILE", "as QORTEST_REPORT_JUNIT, when neither QORTEST_ name is set", true},
};
constexpr FileFormatVariable TapVariables[] = {
    {"QORTEST_REPORT_TAP", "also write a TAP version 13 report to the path"},
};

// Each entry's span points into the arrays above, which have static storage, so entries and
// pointers to them stay valid for the whole program.
constexpr FileFormat Formats[] = {
    {"JUNIT", "JUnit XML", makeJunitReport, JunitVariables},
    {"TAP", "TAP", makeTapReport, TapVariables},
};

}  // namespace

std::span<const FileFormat> fileFormats() noexcept { return Formats; }

// The comparison is exact, case included: "TAP" finds its entry, while "tap" or an empty name
// gives null.
const FileFormat* fileFormat(std::string_view name) noexcept {
  for (const FileFormat& format : Formats) {
    if (format.name == name) {
      return &format;
    }
  }
  return nullptr;
}

}  // namespace qor::harness
