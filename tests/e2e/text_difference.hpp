// A readable account of where two texts part: the first differing line of each, shown with
// escapes, line breaks and trailing blanks made visible.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor::e2e {

// Empty when the texts are equal; "@LINE@" in an expected line matches any line number, and
// "@SECONDS@" any time to the millisecond ("0.031").
std::string describeDifference(std::string_view expected, std::string_view actual);

// The text with each time that a report shows ("0.031 s") as "@SECONDS@ s", so that runs which
// differ only in their times compare equal, and describeDifference matches another run's text
// against it.
std::string timesAsWildcards(std::string_view text);

// The lines of a text, each with its line break (a last line without one as it is).
std::vector<std::string_view> linesOf(std::string_view text);

// A text shown in double quotes with "\e", "\r", "\n" and other control bytes spelled out.
std::string visible(std::string_view text);

}  // namespace qor::e2e
