// The messages that end a process abnormally: each is built whole in a string and handed to
// stderr in one write followed by one flush; write errors are ignored.
#include <cstdio>
#include <string>
#include <string_view>

#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/trace_text.hpp"

namespace qor::runtime {

namespace {

void appendUnhandledLine(std::string& text, std::string_view message, std::string_view name) {
  text.append("Error: unhandled exception: ").append(message);
  text.append(" [").append(name).append("]\n");
}

}  // namespace

void showErrorMessage2(std::string_view text) {
  // stderr is unbuffered: the fwrite is one write(2) of the whole text.
  [[maybe_unused]] const std::size_t written = std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void writeStackTrace() {
  std::string text;
  rawWriteStackTrace(text);
  showErrorMessage2(text);
}

std::string unhandledReportText(const Exception& e) {
  std::string text;
  text.reserve(ReportCapacity);
  if (e.trace.empty()) {
    rawWriteStackTrace(text);
  } else {
    appendTraceText(text, e.trace);
  }
  appendUnhandledLine(text, e.message, e.name == nullptr ? "" : e.name);
  return text;
}

std::string foreignReportText(std::string_view message) {
  std::string text;
  text.reserve(ReportCapacity);
  rawWriteStackTrace(text);
  appendUnhandledLine(text, message, ForeignExceptionName);
  return text;
}

void reportUnhandledError(const Exception& e) { showErrorMessage2(unhandledReportText(e)); }

}  // namespace qor::runtime
