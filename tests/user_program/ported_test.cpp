// A Catch2 suite ported form for form, with no helper code: TEST_CASE("name", "[tags]") is
// QOR_TEST(suite, "name", "[tags]"), SECTION is QOR_SECTION, CHECK_THAT with Catch2's matchers is
// QOR_CHK_THAT, CHECK_FALSE is QOR_CHK_FALSE, REQUIRE_THROWS_AS is QOR_REQUIRE_RAISES, and a
// death test is QOR_CHK_DIES. The e2e tests run it as Catch2 users run theirs: by tag
// (QORTEST_TAGS for a tag expression), one section at a time (QORTEST_SECTION for -c), with the
// tags listed (QORTEST_LIST=tags for --list-tags) and the checks counted (QORTEST_SUMMARY=checks).
// With USER_PROGRAM_FAIL set every check fails on purpose.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "on_purpose.hpp"
#include "qor/harness/test.hpp"

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (c == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!text.empty()) {
    parts.push_back(part);
  }
  return parts;
}

int parseCount(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    throw std::invalid_argument("not a count: " + text);
  }
  return std::stoi(text);
}

[[noreturn]] void giveUp(const char* why) {
  std::fprintf(stderr, "giving up: %s\n", why);
  std::exit(2);
}

}  // namespace

QOR_SUITE(tokens, "tokens") {}

QOR_TEST(tokens, "split", "[parse][fast]") {
  QOR_SECTION("on commas") {
    const std::vector<std::string> parts = split("a,b,c", ',');
    QOR_CHK_THAT(parts, ElementsAre(pick<std::string>("a", "x"), "b", "c"));
    QOR_CHK_FALSE(parts.size() == pick(0U, 3U));
  }
  QOR_SECTION("empty text") { QOR_CHK_THAT(split(pick<std::string>("", "a"), ','), IsEmpty()); }
  QOR_SECTION("keeps empty parts") { QOR_CHK_THAT(split("a,,b", ','), SizeIs(pick(3U, 2U))); }
}

QOR_TEST(tokens, "count", "[parse][numbers]") {
  QOR_CHK(parseCount("42") == pick(42, 41));
  QOR_CHK_THAT(std::to_string(parseCount("7")), Matches(pick<std::string>("[0-9]+", "[a-z]+")));
  QOR_REQUIRE_RAISES(parseCount(pick<std::string>("x1", "1")), std::invalid_argument);
}

QOR_TEST(tokens, "give up", "[fatal]") {
  QOR_CHK_DIES(giveUp("no input"), pick<std::string>("giving up: no input", "carrying on"));
  QOR_CHK_EXITS(giveUp("no input"), pick(2, 3), "giving up");
}

// Hidden, as Catch2's [.] hides: it runs only when named.
QOR_TEST(tokens, "long input", "[.slow][parse]") {
  const std::string text(10000, ',');
  QOR_CHK_THAT(split(text, ','), SizeIs(pick(10001U, 10000U)));
}
