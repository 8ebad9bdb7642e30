// Writing and reading a path of sections, each the other's inverse.
#include "qor/harness/report/detail/section_path.hpp"

namespace qor::harness {

namespace {

constexpr std::string_view Separator = " / ";

// Escapes only the slashes that could be read as a separator: "read/write" stays as it is, while
// the name "a /" becomes "a \/". Left bare and followed by "b", it would read back as "a" and "/
// b".
void addEscapedName(std::string& text, std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool next = i + 1 < name.size();
    if (c == '/') {
      const bool spaceBefore = i == 0 || name[i - 1] == ' ';
      const bool spaceAfter = !next || name[i + 1] == ' ';
      if (spaceBefore || spaceAfter) {
        text += '\\';
      }
    } else if (c == '\\' && next && (name[i + 1] == '/' || name[i + 1] == '\\')) {
      // The name "a\/b" becomes "a\\/b"; with a single backslash the reader would take "\/" for an
      // escaped slash and lose the backslash.
      text += '\\';
    }
    text += c;
  }
}

}  // namespace

std::string sectionPathText(std::span<const std::string> names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) {
      text += Separator;
    }
    addEscapedName(text, names[i]);
  }
  return text;
}

std::vector<std::string> sectionPathNames(std::string_view path) {
  // One empty name to begin with, so an empty path yields one empty name, not none.
  std::vector<std::string> names(1);
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\\' && i + 1 < path.size() && (path[i + 1] == '/' || path[i + 1] == '\\')) {
      names.back() += path[++i];
    } else if (path.substr(i).starts_with(Separator)) {
      names.emplace_back();
      // Skips two of the separator's three characters; the loop's own step passes the third.
      i += Separator.size() - 1;
    } else {
      names.back() += c;
    }
  }
  return names;
}

}  // namespace qor::harness
