// What every report written to a file shares, whatever its format: the path is settled when the
// run starts; a placeholder that a consumer reads as a failed run replaces any older report at
// the first run's start, so that a run that dies never leaves a report claiming success; the
// whole report replaces the placeholder at the end; a device or FIFO gets the whole report only;
// and the first write that fails is told once, with the system's reason.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

class FileReport : public OutputFormatter {
 public:
  // Told once, with the path and the system's reason, when the report cannot be written.
  using WriteFailed = std::function<void(const std::string& path, const std::string& reason)>;

  // A failure outside any test (a static initialiser, a static destructor, an exit handler):
  // `message` is its first line, `text` its lines as the console shows them. Called under the
  // report lock; a format that cannot show it ignores it.
  virtual void failureOutsideTests(std::string_view /*message*/, std::string_view /*text*/) {}

 protected:
  FileReport(std::string path, WriteFailed writeFailed);

  const std::string& path() const noexcept { return path_; }
  // Writes `placeholder` when this is the first run and the path is a regular file (or none);
  // its failure is not told: the whole report tries again, and says so if it fails too.
  void writePlaceholder(const RunStart& runStart, std::string_view placeholder);
  // Writes the whole report; the first failure to write is told to writeFailed.
  void writeReport(std::string_view document);

 private:
  std::string path_;
  WriteFailed writeFailed_;
  bool writeHasFailed_ = false;
};

}  // namespace qor::harness
