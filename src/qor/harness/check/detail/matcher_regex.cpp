// Matches: the one file that parses <regex>, so that test files do not, and that a program links
// only when it names Matches. A compiled expression is only read while matching, so one matcher
// may be used from many threads at once.
#include <regex>
#include <string>
#include <string_view>
#include <utility>

#include "qor/harness/check/matchers.hpp"
#include "qor/runtime/exceptions.hpp"

namespace qor::harness::matching {

struct RegexMatcher::Compiled {
  std::regex expression;
};

namespace {

// libstdc++'s default executor backtracks, recursing once per byte of the text: it overflows the
// stack on a text of some ten thousand bytes, and takes exponential time on (a*)*b. Its
// breadth-first executor (the __polynomial flag) keeps to the expression's size and to time
// linear in the text, but refuses back-references; an expression with them keeps the default.
std::regex compile(const std::string& pattern) {
#if defined(__GLIBCXX__)
  try {
    return std::regex(pattern, std::regex::ECMAScript | std::regex_constants::__polynomial);
  } catch (const std::regex_error& error) {
    if (error.code() != std::regex_constants::error_complexity) {
      throw;
    }
  }
#endif
  return std::regex(pattern, std::regex::ECMAScript);
}

}  // namespace

RegexMatcher::RegexMatcher(std::string pattern) : pattern_(std::move(pattern)), compiled_(nullptr) {
  try {
    compiled_ = new Compiled{compile(pattern_)};
  } catch (const std::regex_error& error) {
    runtime::raiseExceptionEx(
        runtime::ValueError("Matches: " + ::qor::harness::valueText(pattern_) +
                            " is not an ECMAScript regular expression: " + error.what()),
        "ValueError");
  }
}

RegexMatcher::RegexMatcher(const RegexMatcher& other)
    : pattern_(other.pattern_),
      compiled_(other.compiled_ != nullptr ? new Compiled(*other.compiled_) : nullptr) {}

RegexMatcher::RegexMatcher(RegexMatcher&& other) noexcept
    : pattern_(std::move(other.pattern_)), compiled_(std::exchange(other.compiled_, nullptr)) {}

RegexMatcher& RegexMatcher::operator=(const RegexMatcher& other) {
  if (this != &other) {
    RegexMatcher copy(other);
    *this = std::move(copy);
  }
  return *this;
}

RegexMatcher& RegexMatcher::operator=(RegexMatcher&& other) noexcept {
  std::swap(pattern_, other.pattern_);
  std::swap(compiled_, other.compiled_);
  return *this;
}

RegexMatcher::~RegexMatcher() { delete compiled_; }

bool RegexMatcher::matchesWhole(std::string_view bytes) const {
  return compiled_ != nullptr &&
         std::regex_match(bytes.begin(), bytes.end(), compiled_->expression);
}

std::string RegexMatcher::describe() const {
  return "matches " + ::qor::harness::valueText(pattern_);
}

}  // namespace qor::harness::matching
