// registrationFault: one pass over the suites in run order, a set of names per suite name.
#include "qor/harness/run/detail/registry_check.hpp"

#include <map>
#include <string_view>
#include <unordered_map>

#include "qor/harness/check/operand_text.hpp"
#include "qor/harness/run/detail/run_order.hpp"
#include "qor/harness/run/detail/test_tags.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

// Gives file(line), so a.cpp and 12 become "a.cpp(12)".
std::string position(const char* file, int line) {
  std::string text(file);
  text += '(';
  text::addInt(text, line);
  text += ')';
  return text;
}

// Names go through ValueText instead of being pasted in raw, because two of the faults below are
// about names that hold a line break.
std::string quoted(std::string_view name) {
  std::string text;
  ValueText(&text).quoted(name);
  return text;
}

// The newline is part of the result, so a caller prints the line as it stands.
std::string faultLine(const char* file, int line, const std::string& complaint) {
  return "Error: " + position(file, line) + ": " + complaint + "\n";
}

}  // namespace

// Stops at the first fault in run order, not in registration order. It looks at every registered
// test before any selection, so a test that the filters leave out can still be the fault.
std::string registrationFault() {
  // Suites of one name are one suite to a filter: their tests share one set of names.
  std::map<std::string_view, std::unordered_map<std::string_view, const TestCase*>> namesBySuite;
  for (const Suite* suite : suitesInRunOrder()) {
    if (suite->name().find('\n') != std::string_view::npos) {
      return faultLine(suite->file(), suite->line(),
                       "the suite name " + quoted(suite->name()) + " holds a line break");
    }
    // The keys are views of the names, not copies, so the names must stay in place until this
    // function returns.
    auto& names = namesBySuite[suite->name()];
    for (const TestCase* test : testsInRunOrder(*suite)) {
      if (test->name().empty()) {
        return faultLine(test->file(), test->line(),
                         "a test of suite " + quoted(suite->name()) + " has an empty name");
      }
      if (test->name().find('\n') != std::string_view::npos) {
        return faultLine(test->file(), test->line(),
                         "the test name " + quoted(test->name()) + " holds a line break");
      }
      const ParsedTags tags = parseTags(test->tags());
      if (!tags.fault.empty()) {
        return faultLine(test->file(), test->line(),
                         "the tags " + quoted(test->tags()) + " of test " + quoted(test->name()) +
                             " are not written as [tag][tag]: the text " + tags.fault);
      }
      // emplace keeps the entry that is already there, so first leads to the earlier test and the
      // message can give both places. With suite S in a.cpp and in b.cpp, each with a test t, the
      // fault is placed in b.cpp and points back to a.cpp.
      const auto [first, inserted] = names.emplace(test->name(), test);
      if (!inserted) {
        return faultLine(test->file(), test->line(),
                         "suite " + quoted(suite->name()) + " already has a test named " +
                             quoted(test->name()) + " at " +
                             position(first->second->file(), first->second->line()));
      }
    }
  }
  return {};
}

}  // namespace qor::harness
