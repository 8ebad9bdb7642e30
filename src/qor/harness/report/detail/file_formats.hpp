// The report formats that a run can write to a file, by name: QORTEST_REPORT_<name>=<path> asks
// for one. A format is its formatter (a FileReport) in a file of its own and its entry in this
// registry, which names its variables: the settings table (run/detail/setting_table.cpp) reads,
// documents and lists them from here.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "qor/harness/report/detail/file_report.hpp"

namespace qor::harness {

// A variable that names a report's path.
struct FileFormatVariable {
  const char* name;
  // One line of help, as the settings table gives it.
  std::string_view help;
  // An outside test runner's name for it, documented with the runner's settings.
  bool runnerConvention = false;
};

struct FileFormat {
  // Upper case, as the variable spells it: "JUNIT" is read from QORTEST_REPORT_JUNIT.
  std::string_view name;
  // How the line of a failed write names the report: "JUnit XML" in "cannot write the JUnit XML
  // report".
  std::string_view title;
  std::shared_ptr<FileReport> (*create)(std::string path, FileReport::WriteFailed writeFailed);
  // QORTEST_REPORT_<name> first, then any older spelling: the first one set names the path.
  std::span<const FileFormatVariable> variables;
};

// Every format, in the order their reports are attached.
std::span<const FileFormat> fileFormats() noexcept;

// The format of that name, or null.
const FileFormat* fileFormat(std::string_view name) noexcept;

}  // namespace qor::harness
