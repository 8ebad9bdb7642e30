// A failed check as a record: where it stands, what it says, its operands' values, each as its
// report line shows it ("<text> was <value>"), and what a matcher wanted. The check fills it on
// the failure's cold path and hands it to the failure sink (check/detail/failure_sink.hpp);
// formatters receive it in a Failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::harness {

struct OperandValue {
  std::string text{};
  std::string value{};
};

struct CheckFailure {
  // The source path and the expression as written: texts that live as long as the program.
  std::string_view file{};
  std::int64_t line = 0;
  std::int64_t column = 0;
  std::string_view expression{};
  std::vector<OperandValue> operands{};
  // What a QOR_CHK_THAT wanted, made from its matcher's description ("wanted: <wanted>");
  // empty for the other checks.
  std::string wanted{};
  // A QOR_REQUIRE: the test ends after this report (on the test's own thread).
  bool fatal = false;
};

}  // namespace qor::harness
