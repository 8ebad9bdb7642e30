// Filter and pattern matching. Only the first "*" is a wildcard, so a match is one prefix and
// one suffix comparison: no backtracking, linear time whatever the pattern holds.
#include "qor/harness/run/filter_match.hpp"

#include "qor/runtime/frames.hpp"

namespace qor::harness {

namespace {
constexpr std::string_view SuiteSeparator = "::";
constexpr char Wildcard = '*';
}  // namespace

bool matchFilter(std::string_view suiteName, std::string_view testName, std::string_view filter) {
  QOR_FRAME();
  // An exact name wins first, so a test whose name holds "::" or "*" can still be chosen.
  if (filter.empty() || filter == testName) {
    return true;
  }
  std::size_t separator = filter.find(SuiteSeparator);
  if (separator == std::string_view::npos) {
    return QOR_AT(glob(testName, filter));
  }
  // A suite pattern longer than the suite's name plus one (its star) matches no suite, so the
  // cuts tried are bounded by the suite name's length, not the filter's.
  for (; separator != std::string_view::npos && separator <= suiteName.size() + 1;
       separator = filter.find(SuiteSeparator, separator + 1)) {
    const std::string_view suitePattern = filter.substr(0, separator);
    const std::string_view testPattern = filter.substr(separator + SuiteSeparator.size());
    if (QOR_AT(glob(suiteName, suitePattern)) && QOR_AT(glob(testName, testPattern))) {
      return true;
    }
  }
  return false;
}

bool glob(std::string_view name, std::string_view pattern) {
  QOR_FRAME();
  if (pattern.empty()) {
    return true;
  }
  const std::size_t star = pattern.find(Wildcard);
  if (star == std::string_view::npos) {
    return name == pattern;
  }
  const std::string_view head = pattern.substr(0, star);
  const std::string_view tail = pattern.substr(star + 1);
  // Head and tail may not overlap in the name.
  if (name.size() < pattern.size() - 1) {
    return false;
  }
  return name.starts_with(head) && name.ends_with(tail);
}

}  // namespace qor::harness
