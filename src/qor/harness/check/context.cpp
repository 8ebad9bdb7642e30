// The context lines of each thread: an intrusive list of the ContextLine objects in scope, and
// the lines saved by the scopes an exception left.
#include "qor/harness/check/context.hpp"

#include <algorithm>
#include <exception>
#include <vector>

#include "qor/harness/check/detail/check_report.hpp"
#include "qor/harness/check/detail/context_lines.hpp"

namespace qor::harness {

namespace {

thread_local ContextLine* innermost = nullptr;
thread_local std::vector<std::string> unwound;

}  // namespace

ContextLine::ContextLine(Writer writer, const void* text) noexcept
    : writer_(writer),
      text_(text),
      outer_(innermost),
      exceptionsAtStart_(std::uncaught_exceptions()) {
  innermost = this;
}

ContextLine::~ContextLine() {
  innermost = outer_;
  if (std::uncaught_exceptions() > exceptionsAtStart_) {
    // Scopes close innermost first: each line goes before the ones saved already.
    try {
      std::string line;
      write(line);
      unwound.insert(unwound.begin(), std::move(line));
    } catch (...) {
      // A line that cannot be made is left out: an exception is already on its way.
    }
  }
}

void ContextLine::write(std::string& out) const { writer_(out, text_); }

std::vector<std::string> contextLines() {
  std::vector<std::string> lines;
  for (const ContextLine* line = innermost; line != nullptr; line = line->outer()) {
    try {
      std::string text;
      line->write(text);
      lines.push_back(std::move(text));
    } catch (...) {
      // As when an exception leaves the scope: the failure matters more than one line of it.
    }
  }
  std::reverse(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> takeUnwoundContextLines() {
  std::vector<std::string> lines;
  lines.swap(unwound);
  return lines;
}

void dropUnwoundContextLines() noexcept { unwound.clear(); }

}  // namespace qor::harness
