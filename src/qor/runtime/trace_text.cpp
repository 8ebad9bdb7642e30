// Traceback texts in strings: the text of a recorded trace and of the current frame stack.
// Both use the line formatter of trace_lines.hpp, which the signal handler shares.
#include <string>
#include <vector>

#include "qor/runtime/detail/trace_lines.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/trace_text.hpp"

namespace qor::runtime {

void appendTraceText(std::string& text, const std::vector<TraceEntry>& trace) {
  for (const TraceEntry& entry : trace) {
    if (entry.line == ReraiseBlockStart) {
      text.append(ReraiseOpenLine);
    } else if (entry.line == ReraiseBlockEnd) {
      text.append(ReraiseCloseLine);
    } else {
      appendTraceLine(text, entry.procname, entry.line, entry.filename);
    }
  }
}

std::string getStackTrace(const Exception* e) {
  std::string text;
  if (e != nullptr) {
    text.reserve(ReportCapacity);
    appendTraceText(text, e->trace);
  }
  return text;
}

void rawWriteStackTrace(std::string& text) { appendFrameStack(text, framePtr); }

}  // namespace qor::runtime
