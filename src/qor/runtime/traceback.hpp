// Traceback texts and the messages that end a process abnormally. Every text is built whole in
// memory and written to stderr with one write and one flush.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qor/runtime/exceptions.hpp"

namespace qor::runtime {

// Characters reserved up front for a report and for the text of a recorded trace.
inline constexpr std::size_t ReportCapacity = 2000;

// Appends the text of a recorded trace: one line per entry, re-raise blocks bracketed by
// "[[reraised from:" and "]]"; nothing for an empty trace.
void appendTraceText(std::string& text, const std::vector<TraceEntry>& trace);
// Appends the text of the current frame stack, at most 128 frame lines, with its heading.
void rawWriteStackTrace(std::string& text);
// Writes the current frame stack's text to stderr.
void writeStackTrace();
// The unhandled-exception report of e: its recorded trace (or, when empty, the current frame
// stack's text), then "Error: unhandled exception: <message> [<name>]\n".
std::string unhandledReportText(const Exception& e);
// The same report for an exception from outside the system, which carries no trace.
std::string foreignReportText(std::string_view message);
// Writes the unhandled-exception report of e to stderr.
void reportUnhandledError(const Exception& e);
// Writes text to stderr in one write, then flushes; write errors are ignored.
void showErrorMessage2(std::string_view text);

}  // namespace qor::runtime
