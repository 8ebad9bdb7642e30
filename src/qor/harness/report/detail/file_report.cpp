// The write policy of every file report, on the atomic replacing writer of report_file.
#include "qor/harness/report/detail/file_report.hpp"

#include <utility>

#include "qor/harness/report/detail/report_file.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

FileReport::FileReport(std::string path, WriteFailed writeFailed)
    : path_(std::move(path)), writeFailed_(std::move(writeFailed)) {}

void FileReport::writePlaceholder(const RunStart& runStart, std::string_view placeholder) {
  QOR_FRAME();
  // The repetition is 0 only for the first run. A later one must not replace what stands, and a
  // pipe or device cannot take a placeholder back once it is written.
  if (runStart.repetition != 0 || reportTarget(path_).kind != ReportTarget::Kind::File) {
    return;
  }
  static_cast<void>(writeReportFile(path_, placeholder));
}

void FileReport::writeAhead(Ahead kind) {
  QOR_FRAME();
  if (kind == Ahead::Placeholder && reportTarget(path_).kind != ReportTarget::Kind::File) {
    return;
  }
  static_cast<void>(writeReportFile(path_, document()));
}

void FileReport::writeReport(std::string_view document) {
  QOR_FRAME();
  const std::string error = writeReportFile(path_, document);
  // An empty error means the write succeeded. The flag is set before the callback runs and is not
  // cleared, so a later rewrite that also fails stays silent.
  if (error.empty() || writeHasFailed_) {
    return;
  }
  writeHasFailed_ = true;
  // An empty std::function throws when called, and the callback is optional.
  if (writeFailed_) {
    QOR_AT(writeFailed_(path_, error));
  }
}

}  // namespace qor::harness
