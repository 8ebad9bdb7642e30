// Parsing tags and tag expressions, and matching one against the other.
#include "qor/harness/run/detail/test_tags.hpp"

#include <algorithm>
#include <cstddef>

namespace qor::harness {

namespace {

char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameWithoutCase(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

bool isSpace(char c) noexcept { return c == ' ' || c == '\t'; }

// Whether the test's tag is the one an expression names (in lower case): itself, "." for any
// hiding tag, and the name after the dot of a hiding tag.
bool tagIs(std::string_view tag, std::string_view wanted) noexcept {
  // A tag ".Slow" answers to ".slow", "slow" and "."; a tag "slow" answers to "slow" alone, since
  // the dot is dropped from the test's tag and not from the wanted one.
  if (sameWithoutCase(tag, wanted)) {
    return true;
  }
  if (!tag.starts_with('.')) {
    return false;
  }
  return wanted == "." || sameWithoutCase(tag.substr(1), wanted);
}

// The tag in brackets at the front of `text`, which loses it; empty with `fault` set when there is
// none there.
std::string_view takeTag(std::string_view& text, std::string& fault) {
  if (!text.starts_with('[')) {
    // The quoted character is empty when the text has run out, as after a lone "~" in an
    // expression.
    fault = "wants \"[\" where it has \"" + std::string(text.substr(0, 1)) + "\"";
    return {};
  }
  // Stopping at either bracket refuses "[a[b]" at its second "[", where a search for "]" alone
  // would take "a[b" as a tag.
  const std::size_t close = text.find_first_of("[]", 1);
  if (close == std::string_view::npos || text[close] != ']') {
    fault = "has a \"[\" that no \"]\" closes";
    return {};
  }
  if (close == 1) {
    fault = "has an empty tag \"[]\"";
    return {};
  }
  const std::string_view tag = text.substr(1, close - 1);
  text.remove_prefix(close + 1);
  return tag;
}

}  // namespace

// The names are views into `text`, which must outlive them. Nothing is skipped between tags, so
// "[a] [b]" is a fault at the space, and a fault drops the names already read.
ParsedTags parseTags(std::string_view text) {
  ParsedTags parsed;
  while (!text.empty()) {
    const std::string_view tag = takeTag(text, parsed.fault);
    if (!parsed.fault.empty()) {
      parsed.names.clear();
      return parsed;
    }
    // The first spelling stays: "[Fast][io][fast]" gives "Fast" and "io".
    const bool repeated =
        std::any_of(parsed.names.begin(), parsed.names.end(),
                    [&](std::string_view seen) { return sameWithoutCase(seen, tag); });
    if (!repeated) {
      parsed.names.push_back(tag);
    }
  }
  return parsed;
}

std::vector<std::string> tagNames(std::string_view text) {
  const ParsedTags parsed = parseTags(text);
  return {parsed.names.begin(), parsed.names.end()};
}

bool hidesTest(std::span<const std::string_view> tags) noexcept {
  return std::any_of(tags.begin(), tags.end(),
                     [](std::string_view tag) { return tag.starts_with('.'); });
}

// `fault` must be empty on entry: takeTag writes it only on failure, and the check after that call
// would take an older text for a new fault.
TagExpression TagExpression::parse(std::string_view text, std::string& fault) {
  TagExpression expression;
  std::vector<Wanted> alternative;
  while (true) {
    while (!text.empty() && isSpace(text.front())) {
      text.remove_prefix(1);
    }
    // The end of the text closes an alternative as a comma does, so an empty text, "[a]," and
    // ",[a]" are all refused.
    if (text.empty() || text.front() == ',') {
      if (alternative.empty()) {
        fault = "has an alternative without a tag";
        return {};
      }
      expression.alternatives_.push_back(std::move(alternative));
      alternative.clear();
      if (text.empty()) {
        return expression;
      }
      text.remove_prefix(1);
      continue;
    }
    Wanted wanted;
    // No space is skipped after "~", so "~ [a]" fails in takeTag.
    if (text.front() == '~') {
      wanted.absent = true;
      text.remove_prefix(1);
    }
    const std::string_view tag = takeTag(text, fault);
    if (!fault.empty()) {
      return {};
    }
    for (const char c : tag) {
      wanted.tag += lower(c);
    }
    alternative.push_back(std::move(wanted));
  }
}

// A Selected alternative doesn't end the search, because a later one may still name the test: for
// the tag "fast", "~[slow],[fast]" holds first as Selected, then returns Named. Without
// alternatives the result is Unselected.
TagSelection TagExpression::select(std::span<const std::string_view> tags) const {
  TagSelection best = TagSelection::Unselected;
  for (const std::vector<Wanted>& alternative : alternatives_) {
    bool holds = true;
    bool names = false;
    for (const Wanted& wanted : alternative) {
      const bool has = std::any_of(tags.begin(), tags.end(),
                                   [&](std::string_view tag) { return tagIs(tag, wanted.tag); });
      // A wanted tag must be there and an absent one must not: `has` has to differ from `absent`.
      holds = holds && has != wanted.absent;
      names = names || !wanted.absent;
    }
    if (holds) {
      if (names) {
        return TagSelection::Named;
      }
      best = TagSelection::Selected;
    }
  }
  return best;
}

}  // namespace qor::harness
