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
  // Cut at the first "::" only: everything after it, a further "::" included, is the test
  // pattern. A suite whose own name holds "::" is reached by a suite pattern with a star
  // ("*b::c", "A*::c") or by an exact selector.
  const std::size_t separator = filter.find(SuiteSeparator);
  if (separator == std::string_view::npos) {
    return QOR_AT(glob(testName, filter));
  }
  return QOR_AT(glob(suiteName, filter.substr(0, separator))) &&
         QOR_AT(glob(testName, filter.substr(separator + SuiteSeparator.size())));
}

bool selectsEverything(std::string_view filter) {
  const auto everything = [](std::string_view pattern) {
    return pattern.empty() || pattern == "*";
  };
  const std::size_t separator = filter.find(SuiteSeparator);
  if (separator == std::string_view::npos) {
    return everything(filter);
  }
  return everything(filter.substr(0, separator)) &&
         everything(filter.substr(separator + SuiteSeparator.size()));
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
