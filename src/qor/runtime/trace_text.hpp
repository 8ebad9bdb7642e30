// The texts of tracebacks: a recorded trace with its re-raise blocks, and the current frame
// stack under its heading. Built in memory; nothing here writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "qor/runtime/exceptions.hpp"

#include "qor/runtime/detail/system_macros_push.hpp"

namespace qor::runtime {

// Characters reserved up front for a report and for the text of a recorded trace.
inline constexpr std::size_t ReportCapacity = 2000;

// Appends the text of a recorded trace: one line per entry, re-raise blocks bracketed by
// "[[reraised from:" and "]]"; nothing for an empty trace.
void appendTraceText(std::string& text, const std::vector<TraceEntry>& trace);
// The traceback text of e's recorded trace; empty for null.
std::string getStackTrace(const Exception* e);
// Appends the text of the current frame stack, at most 128 frame lines, with its heading.
void rawWriteStackTrace(std::string& text);

}  // namespace qor::runtime

#include "qor/runtime/detail/system_macros_pop.hpp"
