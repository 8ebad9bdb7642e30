// What every report written to a file shares, whatever its format: the path is settled when the
// run starts; a placeholder that a consumer reads as a failed run replaces any older report at
// the first run's start (and, written ahead by the run, before it), so that a run that dies never
// leaves a report claiming success; the whole report replaces the placeholder at the end; a device,
// FIFO or descriptor gets the whole report only; and the first write that fails is told once, with
// the system's reason.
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

  // The document for what has been heard so far.
  virtual std::string document() const = 0;

  // Before the run starts: the document as it stands replaces any older report now, told of no
  // failure to write. A Placeholder, which the run's own reports follow, goes to a regular file
  // (or none) only, as every placeholder; a Whole report, of a run that ends here, goes
  // wherever the path leads.
  enum class Ahead : unsigned char { Placeholder, Whole };
  void writeAhead(Ahead kind);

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
