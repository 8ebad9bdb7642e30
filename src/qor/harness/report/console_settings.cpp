// Reading the console report's settings from the environment. Variables count by existence,
// so an empty value is present; values are compared exactly and case-sensitively.
#include "qor/harness/report/console_settings.hpp"

#include <cstdio>
#include <string>

#include "qor/harness/report/terminal.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/program.hpp"

namespace qor::harness {

OutputLevel parseEnum(std::string_view text) {
  QOR_FRAME();
  std::string normalized;
  normalized.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 0) {
      normalized += c;
    } else if (c == '_') {
      continue;
    } else if (c >= 'A' && c <= 'Z') {
      normalized += static_cast<char>(c - 'A' + 'a');
    } else {
      normalized += c;
    }
  }
  if (normalized == "Printall") {
    return OutputLevel::PRINT_ALL;
  }
  if (normalized == "Printfailures") {
    return OutputLevel::PRINT_FAILURES;
  }
  if (normalized == "Printnone") {
    return OutputLevel::PRINT_NONE;
  }
  std::string message = "Invalid enum value: ";
  message += text;
  QOR_AT(runtime::raiseExceptionEx(runtime::ValueError(std::move(message)), "ValueError"));
}

bool colorOutput() {
  QOR_FRAME();
  const bool outputIsTerminal = QOR_AT(isatty(stdout));
  return QOR_AT(colorOutputFrom(outputIsTerminal));
}

bool colorOutputFrom(bool startingDecision) {
  QOR_FRAME();
  if (QOR_AT(runtime::existsEnv("QORTEST_COLOR"))) {
    const std::string setting = QOR_AT(runtime::getEnv("QORTEST_COLOR"));
    if (setting == "never") {
      return false;
    }
    if (setting == "always") {
      return true;
    }
    return startingDecision;
  }
  if (QOR_AT(runtime::existsEnv("QORTEST_NO_COLOR"))) {
    return false;
  }
  return startingDecision;
}

}  // namespace qor::harness
