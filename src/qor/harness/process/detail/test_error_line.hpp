// How the lines that end a test's process begin (a call to exit, a timeout), so that both name
// the test alike.
#pragma once

#include <string>
#include <string_view>

#include "qor/harness/check/operand_text.hpp"

namespace qor::harness {

// "Error: the test \"<suite>::<test>\"", the name quoted as an operand's string is.
inline std::string testErrorLineStart(std::string_view suiteName, std::string_view testName) {
  std::string line = "Error: the test ";
  std::string name(suiteName);
  name += "::";
  name += testName;
  ValueText(&line).quoted(name);
  return line;
}

}  // namespace qor::harness
