// The listing, through the report's line writer.
#include "qor/harness/run/detail/listing.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "qor/harness/report/detail/line_writer.hpp"
#include "qor/harness/run/detail/exact_selector.hpp"
#include "qor/harness/run/detail/test_tags.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

void listPlannedTests(const SuitePlan& plan, bool exactSelectors) {
  QOR_FRAME();
  for (const PlannedTests& planned : plan) {
    const std::string_view suite = planned.suite->name();
    for (const TestCase* test : planned.tests) {
      if (exactSelectors) {
        QOR_AT(echoBinSafe({exactSelector(suite, test->name()), " ", suite, "::", test->name()}));
      } else {
        QOR_AT(echoBinSafe({suite, "::", test->name()}));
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
    QOR_AT(echoBinSafe({count, " [", entry.first, "]"}));
  }
}

}  // namespace qor::harness
