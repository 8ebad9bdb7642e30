// Expected texts kept as readable files under golden/: "\e" stands for the escape character and
// "@NAME@" placeholders stand for what only the build or the case knows (the source tree's path).
// To refresh one after a reviewed change, copy the actual text that the failing case saved.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::e2e {

// Placeholder -> value; "@SOURCE_DIR@" is always among them.
using Substitutions = std::vector<std::pair<std::string, std::string>>;

// The text of golden/<name> with escapes decoded and placeholders replaced.
std::string loadGolden(std::string_view name, const Substitutions& extra = {});

// The golden notation of an actual text, for refreshing a golden file after review.
std::string toGoldenNotation(std::string text);

}  // namespace qor::e2e
