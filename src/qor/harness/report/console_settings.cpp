// The console report's settings: the level parse and the colour decision.
#include "qor/harness/report/console_settings.hpp"

#include <cstdio>
#include <string>

#include "qor/harness/report/detail/terminal.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

// The first character keeps its case while the rest is folded, so "PRINT_ALL" and "PrintAll" both
// become "Printall" and match, but "print_all" becomes "printall" and raises.
OutputLevel parseEnum(std::string_view text) {
  QOR_FRAME();
  std::string normalized;
  normalized.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Tested before the underscore case, so a leading "_" is kept and the text can match no level.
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
  // Quotes the text as the caller gave it, not the folded form, so the user recognises the
  // setting.
  std::string message = "Invalid enum value: ";
  message += text;
  QOR_AT(runtime::raiseExceptionEx(runtime::ValueError(std::move(message)), "ValueError"));
}

bool colorOutput(const ConsoleSettings& settings) {
  QOR_FRAME();
  switch (settings.color) {
    case ColorChoice::Always:
      return true;
    case ColorChoice::Never:
      return false;
    case ColorChoice::Terminal:
      break;
  }
  // Reached for ColorChoice::Terminal; the explicit choices return above without asking about the
  // terminal.
  return QOR_AT(isatty(stdout));
}

}  // namespace qor::harness
