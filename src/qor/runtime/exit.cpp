// The program result and the ways the process ends. std::exit flushes the standard streams,
// so a report already buffered on stdout is written after any message on stderr.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::runtime {

namespace {

// Process-wide: tests may fail on any thread.
std::atomic<std::int64_t> result{0};
std::atomic<bool> runtimeEnds{false};

}  // namespace

std::int64_t programResult() noexcept { return result.load(); }

void setProgramResult(std::int64_t code) {
  QOR_FRAME();
  result.store(code);
}

void quit(std::int64_t code) {
  QOR_FRAME();
  exitByRuntime(static_cast<int>(std::clamp<std::int64_t>(code, -128, 127)));
}

void exitByRuntime(int status) {
  runtimeEnds.store(true);
  std::exit(status);
}

bool endingByRuntime() noexcept { return runtimeEnds.load(); }

void checkErrorState() {
  const std::exception_ptr current = std::current_exception();
  if (!current) {
    return;
  }
  try {
    std::rethrow_exception(current);
  } catch (const Exception& e) {
    reportUnhandledError(e);
  } catch (const std::exception& e) {
    showErrorMessage2(foreignReportText(e.what()));
  } catch (...) {
    showErrorMessage2(foreignReportText({}));
  }
  exitByRuntime(1);
}

}  // namespace qor::runtime
