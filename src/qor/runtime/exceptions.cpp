// The bookkeeping of a raise and the view of the exception being handled. The handled
// exception is C++'s own (std::current_exception): there is no separate error state to drift.
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::runtime {

namespace {

// Appends one entry per active frame, outermost first; no cap.
void appendCurrentStack(std::vector<TraceEntry>& trace) {
  std::size_t depth = 0;
  for (const Frame* f = framePtr; f != nullptr; f = f->previous) {
    ++depth;
  }
  std::size_t slot = trace.size() + depth;
  trace.resize(slot);
  for (const Frame* f = framePtr; f != nullptr; f = f->previous) {
    trace[--slot] = TraceEntry{f->procname, f->line, f->filename};
  }
}

// A raise of an exception whose trace is already recorded adds the current stack as a block.
void appendReraiseBlock(std::vector<TraceEntry>& trace) {
  if (framePtr == nullptr) {
    return;
  }
  trace.push_back(TraceEntry{nullptr, ReraiseBlockStart, nullptr});
  appendCurrentStack(trace);
  trace.push_back(TraceEntry{nullptr, ReraiseBlockEnd, nullptr});
}

}  // namespace

void recordRaise(Exception& e, const char* typeName) {
  if (e.name == nullptr || *e.name == '\0') {
    e.name = typeName;
  }
  if (e.trace.empty()) {
    appendCurrentStack(e.trace);
  } else {
    appendReraiseBlock(e.trace);
  }
  e.up = std::current_exception();
}

void reraise(Exception& handled) {
  appendReraiseBlock(handled.trace);
  // The same object goes on: its `up` still names what was handled when it was first raised.
  throw;
}

const Exception* getCurrentException() noexcept {
  const std::exception_ptr current = std::current_exception();
  if (!current) {
    return nullptr;
  }
  try {
    std::rethrow_exception(current);
  } catch (const Exception& e) {
    // The object outlives this handler: the caller's handler still holds it.
    return &e;
  } catch (...) {
    return nullptr;
  }
}

std::string getCurrentExceptionMsg() {
  const std::exception_ptr current = std::current_exception();
  if (!current) {
    return {};
  }
  try {
    std::rethrow_exception(current);
  } catch (const Exception& e) {
    return e.message;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return {};
  }
}

}  // namespace qor::runtime
