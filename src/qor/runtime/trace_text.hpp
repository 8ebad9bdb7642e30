// The texts of tracebacks: a recorded trace with its re-raise blocks, and the current frame
// stack under its heading. Built in memory; nothing here writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "qor/runtime/exceptions.hpp"

// Names of this file that system headers may define as macros, set aside until its end (a
// macro checked before #undef does not count as unused).
#pragma push_macro("Exception")
#ifdef Exception
#undef Exception
#endif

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

#pragma pop_macro("Exception")
