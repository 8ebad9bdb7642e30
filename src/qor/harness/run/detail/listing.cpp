// The listing, through the report's line writer.
#include "qor/harness/run/detail/listing.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "qor/harness/report/detail/line_writer.hpp"
#include "qor/harness/report/detail/terminal_safe.hpp"
#include "qor/harness/run/detail/exact_selector.hpp"
#include "qor/harness/run/detail/test_tags.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

void listPlannedTests(const SuitePlan& plan, bool exactSelectors) {
  QOR_FRAME();
  for (const PlannedTests& planned : plan) {
    const std::string_view suite = planned.suite->name();
    // A name is shown as the console shows it: a control character in it could rewrite the
    // lines around it on a terminal. The exact listing is for a program to read (the runner's
    // discovery checks that each name is what its selector spells): its names stay as they are.
    std::string suiteEscaped;
    const std::string_view suiteShown = terminalSafe(suite, suiteEscaped);
    for (const TestCase* test : planned.tests) {
      if (exactSelectors) {
        QOR_AT(echoBinSafe({exactSelector(suite, test->name()), " ", suite, "::", test->name()}));
      } else {
        std::string testEscaped;
        QOR_AT(echoBinSafe({suiteShown, "::", terminalSafe(test->name(), testEscaped)}));
      }
    }
  }
}

void listPlannedTags(const SuitePlan& plan) {
  QOR_FRAME();
  // By the tag in lower case: its spelling as first met, and how many tests have it.
  std::map<std::string, std::pair<std::string_view, std::size_t>> counts;
  for (const PlannedTests& planned : plan) {
    for (const TestCase* test : planned.tests) {
      for (const std::string_view tag : parseTags(test->tags()).names) {
        std::string key;
        for (const char c : tag) {
          key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        ++counts.try_emplace(std::move(key), tag, 0).first->second.second;
      }
    }
  }
  for (const auto& [key, entry] : counts) {
    std::string count;
    text::addInt(count, static_cast<std::int64_t>(entry.second));
    std::string escaped;
    QOR_AT(echoBinSafe({count, " [", terminalSafe(entry.first, escaped), "]"}));
  }
}

}  // namespace qor::harness
