// A path of sections as text: its names joined by " / ", as a failure shows it and as
// QORTEST_SECTION takes it back. A "/" that would read as part of a separator (a space beside
// it, or at either end of a name) is written "\/", and a "\" before a "/" or a "\" is written
// "\\", so that every shown path names its sections again; other names show as they are.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::harness {

std::string sectionPathText(std::span<const std::string> names);

// The names of a path written as above: split at each " / " whose "/" is not escaped, with "\/"
// read as "/" and "\\" as "\" (any other "\" stands for itself).
std::vector<std::string> sectionPathNames(std::string_view path);

}  // namespace qor::harness
