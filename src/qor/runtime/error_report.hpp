// The messages that end a process abnormally: the unhandled-exception report and the current
// stack's text. Every text is built whole in memory and written to stderr with one write and
// one flush.
#pragma once

#include <string>
#include <string_view>

#include "qor/runtime/exceptions.hpp"

#include "qor/runtime/detail/system_macros_push.hpp"

namespace qor::runtime {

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

#include "qor/runtime/detail/system_macros_pop.hpp"
