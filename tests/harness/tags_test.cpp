// Tags and the selection by them: the tags' text, tag expressions, hidden tests and how filters,
// the exact selector and QORTEST_TAGS combine; the tags a test registers with each form.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/run/detail/exact_selector.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/test_tags.hpp"
#include "qor/harness/run/filter_match.hpp"
#include "qor/harness/unittest.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::harnessState;
using qor::harness::parseTags;
using qor::harness::Settings;
using qor::harness::TagExpression;
using qor::harness::TagSelection;
using qor::harness::testing_support::HarnessFixture;

// Copies the parsed names into plain strings to compare with a table. The fault is not looked at
// here; callers that care check it themselves.
std::vector<std::string> names(std::string_view text) {
  const qor::harness::ParsedTags parsed = parseTags(text);
  return {parsed.names.begin(), parsed.names.end()};
}

TEST(Tags, ParseTheTextOfATest) {
  struct Case {
    std::string_view text;
    std::vector<std::string> names;
    std::string fault;
  };
  // A fault anywhere leaves no names at all: "[fast] [io]" yields none, although its first tag is
  // well formed. Repeated tags are compared without regard to case and the first spelling stays,
  // so "[Fast][fast][io]" gives "Fast" and "io". A "[" inside a tag counts as one left unclosed.
  const std::vector<Case> cases = {
      {"", {}, ""},
      {"[fast]", {"fast"}, ""},
      {"[fast][io]", {"fast", "io"}, ""},
      {"[.][slow]", {".", "slow"}, ""},
      {"[Fast][fast][io]", {"Fast", "io"}, ""},
      {"[a b]", {"a b"}, ""},
      {"fast", {}, "wants \"[\" where it has \"f\""},
      {"[fast] [io]", {}, "wants \"[\" where it has \" \""},
      {"[fast", {}, "has a \"[\" that no \"]\" closes"},
      {"[a[b]]", {}, "has a \"[\" that no \"]\" closes"},
      {"[]", {}, "has an empty tag \"[]\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // Both halves are checked on each row, so good text must also leave the fault empty and bad
    // text must also yield no names.
    EXPECT_EQ(names(c.text), c.names);
    EXPECT_EQ(parseTags(c.text).fault, c.fault);
  }
}

TEST(Tags, AnExpressionSelectsByTags) {
  struct Case {
    std::string_view expression;
    std::string_view tags;
    TagSelection selection;
  };
  // Tags side by side must all hold, a comma separates alternatives, and "~" negates. Named means
  // that a tag without "~" matched; Selected means that only negations let the test through, a
  // difference that decides whether a hidden test runs. For "~[io],[fast]" on "[fast]" both
  // alternatives hold, and Named wins although the negation comes first.
  const std::vector<Case> cases = {
      {"[fast]", "[fast][io]", TagSelection::Named},
      {"[FAST]", "[fast]", TagSelection::Named},
      {"[fast]", "[io]", TagSelection::Unselected},
      {"[fast][io]", "[fast][io]", TagSelection::Named},
      {"[fast][io]", "[fast]", TagSelection::Unselected},
      {"[fast],[io]", "[io]", TagSelection::Named},
      {"[fast], [io]", "[db]", TagSelection::Unselected},
      {"~[slow]", "[fast]", TagSelection::Selected},
      {"~[slow]", "", TagSelection::Selected},
      {"~[slow]", "[slow]", TagSelection::Unselected},
      {"[fast]~[io]", "[fast][io]", TagSelection::Unselected},
      {"[fast] ~[io]", "[fast]", TagSelection::Named},
      {"~[io],[fast]", "[fast]", TagSelection::Named},
      // A hiding tag is "." and its name after the dot.
      {"[.]", "[.slow]", TagSelection::Named},
      {"[slow]", "[.slow]", TagSelection::Named},
      {"[.slow]", "[.slow]", TagSelection::Named},
      {"[.slow]", "[slow]", TagSelection::Unselected},
      {"[.]", "[slow]", TagSelection::Unselected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " on " + std::string(c.tags));
    std::string fault;
    const TagExpression expression = TagExpression::parse(c.expression, fault);
    // An assertion and not an expectation: the selection of an expression that did not parse would
    // mean nothing, so the test stops here.
    ASSERT_EQ(fault, "");
    const qor::harness::ParsedTags tags = parseTags(c.tags);
    EXPECT_EQ(expression.select(tags.names), c.selection);
  }
}

TEST(Tags, ABadExpressionSaysWhy) {
  // Unlike the text of a test's tags, an expression may not be empty: "" is fine for parseTags but
  // here is an alternative without a tag, as is the gap a comma leaves at either end. One bad term
  // spoils the whole, as in "[a]~[]".
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"", "has an alternative without a tag"},     {"[a],", "has an alternative without a tag"},
      {",[a]", "has an alternative without a tag"}, {"fast", "wants \"[\" where it has \"f\""},
      {"~fast", "wants \"[\" where it has \"f\""},  {"[a", "has a \"[\" that no \"]\" closes"},
      {"[a]~[]", "has an empty tag \"[]\""},
  };
  for (const auto& [text, fault] : cases) {
    SCOPED_TRACE(std::string(text));
    std::string said;
    TagExpression::parse(text, said);
    EXPECT_EQ(said, fault);
  }
}

TEST(Tags, FiltersThatPickEverything) {
  // Each side of "::" may be empty or "*", and a lone "*" or nothing at all counts too.
  for (const std::string_view filter : {"", "*", "*::*", "::*", "*::", "::"}) {
    EXPECT_TRUE(qor::harness::selectsEverything(filter)) << filter;
  }
  // The answer goes by spelling: "**" is refused though it holds nothing but stars. It matters for
  // hidden tests, which a filter that selects everything does not name.
  for (const std::string_view filter : {"a", "a*", "*::a", "a::*", "**", "*:*"}) {
    EXPECT_FALSE(qor::harness::selectsEverything(filter)) << filter;
  }
}

class TagSelectionTest : public HarnessFixture {};

TEST_F(TagSelectionTest, FiltersTagsAndHiddenTestsCombine) {
  struct Case {
    const char* name;
    std::vector<std::string> filters;
    std::optional<std::string> tags;
    bool exact;  // QORTEST_EXACT names the test
    std::string_view testTags;
    bool runs;
  };
  // A test runs when the filters and the tags both select it; an unset one refuses nothing. A
  // hidden test must also be named: by a tag without "~", by a matching filter that does not
  // select everything, or by the exact selector. With {"*", "other"}, "*" picks the test without
  // naming it and "other" does not match, so it stays hidden. Being named does not override the
  // tags: "test" names it, yet "[db]" still refuses.
  const std::vector<Case> cases = {
      {"untagged, nothing set", {}, std::nullopt, false, "", true},
      {"tagged, nothing set", {}, std::nullopt, false, "[fast]", true},
      {"tags select", {}, "[fast]", false, "[fast]", true},
      {"tags refuse", {}, "[slow]", false, "[fast]", false},
      {"a negation selects the untagged", {}, "~[slow]", false, "", true},
      {"filter and tags both select", {"suite::test"}, "[fast]", false, "[fast]", true},
      {"the filter refuses what the tags select", {"other"}, "[fast]", false, "[fast]", false},
      {"the tags refuse what the filter selects", {"test"}, "[slow]", false, "[fast]", false},
      {"hidden, nothing set", {}, std::nullopt, false, "[.]", false},
      {"hidden by a dotted tag", {}, std::nullopt, false, "[.slow][db]", false},
      {"hidden, named by its tag", {}, "[slow]", false, "[.slow]", true},
      {"hidden, named by [.]", {}, "[.]", false, "[.][db]", true},
      {"hidden, not named by a negation", {}, "~[db]", false, "[.]", false},
      {"hidden, named by the test's name", {"test"}, std::nullopt, false, "[.]", true},
      {"hidden, named by a suite pattern", {"suite::*"}, std::nullopt, false, "[.]", true},
      {"hidden, named by a pattern", {"te*"}, std::nullopt, false, "[.]", true},
      {"hidden, not named by *", {"*"}, std::nullopt, false, "[.]", false},
      {"hidden, not named by *::*", {"*::*"}, std::nullopt, false, "[.]", false},
      {"hidden, not named by a filter that does not pick it",
       {"*", "other"},
       std::nullopt,
       false,
       "[.]",
       false},
      {"hidden, named by the exact selector", {}, std::nullopt, true, "[.]", true},
      {"hidden, named, but the tags refuse", {"test"}, "[db]", false, "[.]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh settings for each row, since the fixture resets the harness only around the whole
    // test; a tag or exact selector would otherwise carry over into the next row.
    Settings settings;
    settings.filters = c.filters;
    settings.tags = c.tags;
    if (c.exact) {
      // Built from the same suite and test name that shouldRun gets below, so the selector does
      // match.
      settings.exactTest = qor::harness::exactSelector("suite", "test");
    }
    harnessState().useSettings(settings);
    // The suite and test need not be registered: shouldRun gets their names and tags as arguments,
    // and takes the rest from the settings just stored.
    EXPECT_EQ(qor::harness::shouldRun("suite", "test", c.testTags), c.runs);
  }
}

// Every form registers its tags; QOR_TEST keeps its two-argument form.
QOR_SUITE(taggedForms, "tagged forms") {}
QOR_TEST(taggedForms, "plain") {}
QOR_TEST(taggedForms, "tagged", "[fast][io]") {}
struct TagFixture {};
QOR_TEST_F(taggedForms, TagFixture, "fixture plain") {}
QOR_TEST_F(taggedForms, TagFixture, "fixture tagged", "[db]") {}
// One test is registered for each type, with the type added to its name: "typed<int>". The cast to
// void uses T without a warning about a discarded value.
QOR_TEST_TYPES(taggedForms, "typed", T, int) { static_cast<void>(T{}); }
QOR_TEST_TYPES_TAGGED(taggedForms, "typed tagged", "[.][types]", T, int, long) {
  static_cast<void>(T{});
}
// The third argument is the reason, not tags, so this test must show up with none; tags come
// fourth, as in the next line.
QOR_SKIPPED_TEST(taggedForms, "skipped", "not today") {}
QOR_SKIPPED_TEST(taggedForms, "skipped tagged", "not today", "[later]") {}

TEST(Tags, EachFormRegistersItsTags) {
  std::vector<std::string> seen;
  // The suite's tests form a linked list, and the comparison relies on its order being that of the
  // registrations above: moving one of them means moving its entry below.
  for (const qor::harness::TestCase* test = taggedForms.firstTest(); test != nullptr;
       test = test->next()) {
    // A test without tags leaves a trailing space, which is why "plain " and the like end in one.
    seen.push_back(std::string(test->name()) + " " + std::string(test->tags()));
  }
  // Eight registrations give nine entries, because "typed tagged" stands for both int and long.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "plain ", "tagged [fast][io]", "fixture plain ", "fixture tagged [db]",
                      "typed<int> ", "typed tagged<int> [.][types]",
                      "typed tagged<long> [.][types]", "skipped ", "skipped tagged [later]"}));
}

}  // namespace
