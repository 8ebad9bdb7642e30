// The program result and the ways the process ends. std::exit flushes the standard streams,
// so a report already buffered on stdout is written after any message on stderr.
#include <algorithm>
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

// Process-wide; only the main thread writes it.
std::int64_t result = 0;

}  // namespace

std::int64_t programResult() noexcept { return result; }

void setProgramResult(std::int64_t code) {
  QOR_FRAME();
  result = code;
}

void quit(std::int64_t code) {
  QOR_FRAME();
  std::exit(static_cast<int>(std::clamp<std::int64_t>(code, -128, 127)));
}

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
  std::exit(1);
}

}  // namespace qor::runtime
