// Fuzzes test selection. The input's NUL-separated fields are a suite name, a test name and up
// to four command-line filters. glob and matchFilter must agree with a plain byte-by-byte model
// that cuts a filter at its first "::"; shouldRun, with the filters read from the command line
// into the settings, must select exactly when one of them matches.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "qor/harness/initialization.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/settings_reader.hpp"
#include "qor/harness/run/filter_match.hpp"

namespace {

using qor::fuzz::require;

constexpr std::size_t MaxFilters = 4;

bool modelEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

// Whether the separator starts at offset `at` of the text.
bool modelStartsAt(std::string_view text, std::size_t at, std::string_view separator) {
  if (at > text.size() || text.size() - at < separator.size()) {
    return false;
  }
  for (std::size_t j = 0; j < separator.size(); ++j) {
    if (text[at + j] != separator[j]) {
      return false;
    }
  }
  return true;
}

// The first "*" splits the pattern into a head the name starts with and a tail it ends with,
// the two not overlapping; a later "*" is a plain character, and no "*" asks for the very name.
bool modelGlob(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) {
    return true;
  }
  std::size_t star = 0;
  while (star < pattern.size() && !modelStartsAt(pattern, star, "*")) {
    ++star;
  }
  if (star == pattern.size()) {
    return modelEqual(name, pattern);
  }
  const std::string_view head = pattern.substr(0, star);
  const std::string_view tail = pattern.substr(star + 1);
  if (name.size() < head.size() + tail.size()) {
    return false;
  }
  return modelEqual(name.substr(0, head.size()), head) &&
         modelEqual(name.substr(name.size() - tail.size()), tail);
}

// The empty filter and the test's own name select; a filter without "::" is a test pattern;
// else the part before its first "::" is a suite pattern and all after it a test pattern.
bool modelMatchFilter(std::string_view suite, std::string_view test, std::string_view filter) {
  if (filter.empty() || modelEqual(filter, test)) {
    return true;
  }
  for (std::size_t cut = 0; cut < filter.size(); ++cut) {
    if (modelStartsAt(filter, cut, "::")) {
      return modelGlob(suite, filter.substr(0, cut)) && modelGlob(test, filter.substr(cut + 2));
    }
  }
  return modelGlob(test, filter);
}

void checkOneFilter(std::string_view suite, std::string_view test, std::string_view filter) {
  const std::string shown = "suite \"" + std::string(suite) + "\" test \"" + std::string(test) +
                            "\" filter \"" + std::string(filter) + "\"";
  require(qor::harness::matchFilter(suite, test, filter) == modelMatchFilter(suite, test, filter),
          "matchFilter differs: " + shown);
  require(qor::harness::glob(test, filter) == modelGlob(test, filter), "glob differs: " + shown);
  require(qor::harness::glob(suite, filter) == modelGlob(suite, filter),
          "glob differs on the suite name: " + shown);

  // Facts that hold whatever the texts: a name selects itself, an empty filter and a lone "*"
  // select everything, and "suite::test" selects the test when its first "::" is the one joining
  // the two names (a suite whose own name holds "::" is reached with a star or an exact selector).
  require(qor::harness::glob(test, test), "a name does not match itself: " + shown);
  require(qor::harness::glob(test, "*"), "\"*\" does not match: " + shown);
  require(qor::harness::matchFilter(suite, test, test), "a test name does not select it: " + shown);
  require(qor::harness::matchFilter(suite, test, ""), "the empty filter does not select: " + shown);
  const std::string qualified = std::string(suite) + "::" + std::string(test);
  require(qualified.find("::") != suite.size() || qor::harness::matchFilter(suite, test, qualified),
          "\"suite::test\" does not select: " + shown);
}

// The program's path: the filters as the command line's arguments, read into the settings that
// shouldRun consults (no variable set, so no exact selector).
void checkShouldRun(std::string_view suite, std::string_view test,
                    const std::vector<std::string_view>& filters) {
  const std::vector<std::string> arguments(filters.begin(), filters.end());
  qor::harness::ParsedSettings parsed = qor::harness::readSettings(
      [](const char*) -> std::optional<std::string> { return std::nullopt; }, arguments, "/");
  require(parsed.error.empty() && parsed.settings.filters == arguments,
          "the command line is not read into the filters");
  qor::harness::HarnessState& state = qor::harness::harnessState();
  state.reset();
  state.useSettings(std::move(parsed.settings));
  bool want = filters.empty();
  for (const std::string_view filter : filters) {
    want = want || modelMatchFilter(suite, test, filter);
  }
  const bool selected = qor::harness::shouldRun(suite, test);
  state.reset();
  require(selected == want, "shouldRun differs for suite \"" + std::string(suite) + "\" test \"" +
                                std::string(test) + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> fields = qor::fuzz::splitFields(data, size, 2 + MaxFilters);
  const std::string_view suite = fields[0];
  const std::string_view test = fields.size() > 1 ? fields[1] : std::string_view{};
  const std::vector<std::string_view> filters(
      fields.begin() + (fields.size() > 2 ? 2 : fields.size()), fields.end());
  for (const std::string_view filter : filters) {
    checkOneFilter(suite, test, filter);
  }
  // One field: the input is also a filter against fixed names, one suite name holding "::".
  if (fields.size() == 1) {
    checkOneFilter("radar_lock", "lock from 0 to 10 degrees", fields[0]);
    checkOneFilter("radar::lock", "from 0 to 10", fields[0]);
  }
  checkShouldRun(suite, test, filters);
  return 0;
}
