// Fuzzes test selection. The input's NUL-separated fields are a suite name, a test name and up
// to four command-line filters. glob and matchFilter must agree with a plain byte-by-byte model
// whose steps are counted and bounded by a linear function of the input, so a match can never
// cost more than a few passes over name and pattern; shouldRun over the filters taken in from
// the command line must select exactly when one of them matches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "qor/harness/initialization.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/filter_match.hpp"
#include "qor/runtime/program.hpp"

namespace {

using qor::fuzz::require;

constexpr std::size_t MaxFilters = 4;

// The model's byte comparisons; every loop below adds one per byte it looks at.
struct Steps {
  std::size_t count = 0;
};

bool modelEqual(std::string_view a, std::string_view b, Steps& steps) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    ++steps.count;
    if (a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

// Where the first occurrence of the separator starts, or text.size() when there is none.
std::size_t modelFind(std::string_view text, std::string_view separator, Steps& steps) {
  for (std::size_t i = 0; i + separator.size() <= text.size(); ++i) {
    bool here = true;
    for (std::size_t j = 0; j < separator.size() && here; ++j) {
      ++steps.count;
      here = text[i + j] == separator[j];
    }
    if (here) {
      return i;
    }
  }
  return text.size();
}

bool modelGlob(std::string_view name, std::string_view pattern, Steps& steps) {
  if (pattern.empty()) {
    return true;
  }
  const std::size_t star = modelFind(pattern, "*", steps);
  if (star == pattern.size()) {
    return modelEqual(name, pattern, steps);
  }
  const std::string_view head = pattern.substr(0, star);
  const std::string_view tail = pattern.substr(star + 1);
  if (name.size() < head.size() + tail.size()) {
    return false;
  }
  return modelEqual(name.substr(0, head.size()), head, steps) &&
         modelEqual(name.substr(name.size() - tail.size()), tail, steps);
}

bool modelMatchFilter(std::string_view suite, std::string_view test, std::string_view filter,
                      Steps& steps) {
  if (filter.empty() || modelEqual(filter, test, steps)) {
    return true;
  }
  const std::size_t separator = modelFind(filter, "::", steps);
  if (separator == filter.size()) {
    return modelGlob(test, filter, steps);
  }
  return modelGlob(suite, filter.substr(0, separator), steps) &&
         modelGlob(test, filter.substr(separator + 2), steps);
}

// The exact-name pass reads each filter byte once, the "::" search at most twice, and each of
// the two globs reads its pattern twice at most (the "*" search, then head and tail).
std::size_t linearBound(std::string_view suite, std::string_view test, std::string_view filter) {
  return 2 * (suite.size() + test.size()) + 6 * filter.size();
}

void checkOneFilter(std::string_view suite, std::string_view test, std::string_view filter) {
  const std::string shown = "suite \"" + std::string(suite) + "\" test \"" + std::string(test) +
                            "\" filter \"" + std::string(filter) + "\"";
  Steps steps;
  const bool want = modelMatchFilter(suite, test, filter, steps);
  require(steps.count <= linearBound(suite, test, filter),
          "matching took more than linear steps: " + shown);
  require(qor::harness::matchFilter(suite, test, filter) == want, "matchFilter differs: " + shown);

  Steps globSteps;
  require(qor::harness::glob(test, filter) == modelGlob(test, filter, globSteps),
          "glob differs: " + shown);
  require(globSteps.count <= 2 * (test.size() + filter.size()),
          "glob took more than linear steps: " + shown);

  // Facts that hold whatever the texts: a name selects itself, an empty filter and a lone
  // "*" select everything, and "suite::test" selects the test when the cut falls between them.
  require(qor::harness::glob(test, test), "a name does not match itself: " + shown);
  require(qor::harness::glob(test, "*"), "\"*\" does not match: " + shown);
  require(qor::harness::matchFilter(suite, test, test), "a test name does not select it: " + shown);
  require(qor::harness::matchFilter(suite, test, ""), "the empty filter does not select: " + shown);
  const std::string qualified = std::string(suite) + "::" + std::string(test);
  if (qualified.find("::") == suite.size()) {
    require(qor::harness::matchFilter(suite, test, qualified),
            "\"suite::test\" does not select: " + shown);
  }
}

// The program's path: the filters as main's arguments, taken in by ensureInitialized.
void checkShouldRun(std::string_view suite, std::string_view test,
                    const std::vector<std::string_view>& filters) {
  std::vector<std::string> arguments = {"fuzz_program"};
  for (const std::string_view filter : filters) {
    arguments.emplace_back(filter);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  qor::harness::resetHarnessState();
  qor::runtime::storeCommandLine(static_cast<int>(arguments.size()), argv.data());
  qor::harness::ensureInitialized();
  bool want = filters.empty();
  for (const std::string_view filter : filters) {
    Steps steps;
    want = want || modelMatchFilter(suite, test, filter, steps);
  }
  const bool selected = qor::harness::shouldRun(suite, test);
  qor::runtime::storeCommandLine(0, nullptr);
  require(selected == want, "shouldRun differs for suite \"" + std::string(suite) + "\" test \"" +
                                std::string(test) + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The console formatter that ensureInitialized builds must not refuse its level.
  unsetenv("QORTEST_OUTPUT_LVL");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> fields = qor::fuzz::splitFields(data, size, 2 + MaxFilters);
  const std::string_view suite = fields[0];
  const std::string_view test = fields.size() > 1 ? fields[1] : std::string_view{};
  const std::vector<std::string_view> filters(
      fields.begin() + (fields.size() > 2 ? 2 : fields.size()), fields.end());
  for (const std::string_view filter : filters) {
    checkOneFilter(suite, test, filter);
  }
  // One field: the input is also a filter against fixed names.
  if (fields.size() == 1) {
    checkOneFilter("radar_lock", "lock from 0 to 10 degrees", fields[0]);
  }
  checkShouldRun(suite, test, filters);
  return 0;
}
