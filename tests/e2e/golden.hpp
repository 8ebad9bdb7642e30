// Expected texts kept as readable files under golden/: "\e" stands for the escape character,
// "@NAME@" placeholders stand for what only the build or the case knows (the source tree's path),
// "@LINE@" for a line number of a library source and "@SECONDS@" for a time that a report shows.
// bash scripts/refresh_goldens.sh rewrites the golden files of the table-driven cases from what
// the programs print now, and shows the diff for review.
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

// Whether this run refreshes golden files (QOR_REFRESH_GOLDENS is set).
bool refreshingGoldens();
// Rewrites golden/<name> to hold `actual`, keeping each golden line that still matches (its
// "@LINE@" and "@SECONDS@" wildcards among them).
void refreshGolden(std::string_view name, const std::string& actual);

}  // namespace qor::e2e
