// Tags: the words in brackets after a test's name, "[fast][io]", and the expressions of
// QORTEST_TAGS that select tests by them. An expression is one or more alternatives joined by
// commas, each a run of tags that must all be there, any of them written "~[tag]" to want it
// absent: "[a][b]" is both, "[a],[b]" either, "~[a]" not a. Tags compare without regard to ASCII
// case. A tag that begins with "." hides its test: "[.]" alone, or "[.slow]", which is also the
// tag "slow" to an expression. A hidden test runs only when something names it (see shouldRun).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::harness {

// A test's tags as written, in order; `fault` says what is wrong with the text, when something is.
struct ParsedTags {
  std::vector<std::string_view> names;
  std::string fault;
};
ParsedTags parseTags(std::string_view text);

// The tags as a report gives them: each name as written, without brackets; none for bad text.
std::vector<std::string> tagNames(std::string_view text);

// Whether any of the tags hides its test.
bool hidesTest(std::span<const std::string_view> tags) noexcept;

// What an expression makes of a test's tags.
enum class TagSelection : unsigned char {
  Unselected,
  Selected,  // by an alternative made only of absent tags: a hidden test stays hidden
  Named,     // by an alternative with a tag the test has: a hidden test runs
};

class TagExpression {
 public:
  // The expression, or an empty one with `fault` set.
  static TagExpression parse(std::string_view text, std::string& fault);
  TagSelection select(std::span<const std::string_view> tags) const;

 private:
  struct Wanted {
    std::string tag;  // in lower case
    bool absent = false;
  };
  std::vector<std::vector<Wanted>> alternatives_;
};

}  // namespace qor::harness
