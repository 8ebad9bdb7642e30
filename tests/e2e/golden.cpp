// Reading golden files and writing texts back in their notation.
#include "golden.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "build_paths.hpp"
#include "text_difference.hpp"

namespace qor::e2e {
namespace {

// Turns golden files into the exact texts a program should print, and actual texts back into
// golden notation. Loading reads the file, decodes its escapes, then fills in the source directory
// and after that the caller's placeholders in their given order. Refreshing compares an actual
// text line by line with the loaded one and rebuilds the file from both.
constexpr std::string_view EscapeNotation = "\\e";
constexpr std::string_view EscapeCharacter = "\x1b";

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read golden file " + path);
  }
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty pattern is found at every position, so the loop below would never end.
  if (from.empty()) {
    return text;
  }
  // The search resumes behind the inserted text, so a replacement that contains the pattern is not
  // expanded again: "a" to "aa" turns "ab" into "aab" and goes on at index 2.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string loadGolden(std::string_view name, const Substitutions& extra) {
  std::string path = GoldenDir;
  path += '/';
  path += name;
  std::string text = readFile(path);
  text = replaceAll(std::move(text), EscapeNotation, EscapeCharacter);
  text = replaceAll(std::move(text), "@SOURCE_DIR@", SourceDir);
  for (const auto& [placeholder, value] : extra) {
    text = replaceAll(std::move(text), placeholder, value);
  }
  return text;
}

bool refreshingGoldens() { return std::getenv("QOR_REFRESH_GOLDENS") != nullptr; }

void refreshGolden(std::string_view name, const std::string& actual) {
  std::string path = GoldenDir;
  path += '/';
  path += name;
  // Read before the write at the end truncates the file; a golden file that does not exist yet
  // throws here.
  const std::string old = readFile(path);
  const std::vector<std::string_view> oldLines = linesOf(old);
  const std::string expected = loadGolden(name);
  const std::vector<std::string_view> expectedLines = linesOf(expected);
  std::string refreshed;
  const std::vector<std::string_view> actualLines = linesOf(actual);
  for (std::size_t i = 0; i < actualLines.size(); ++i) {
    // Matching uses the decoded line, but the raw one is kept: "@LINE@" matches an actual 42 and
    // stays "@LINE@".
    const bool kept = i < expectedLines.size() && i < oldLines.size() &&
                      describeDifference(expectedLines[i], actualLines[i]).empty();
    refreshed += kept ? std::string(oldLines[i]) : toGoldenNotation(std::string(actualLines[i]));
  }
  std::ofstream(path, std::ios::binary) << refreshed;
}

std::string toGoldenNotation(std::string text) {
  text = replaceAll(std::move(text), EscapeCharacter, EscapeNotation);
  return replaceAll(std::move(text), SourceDir, "@SOURCE_DIR@");
}

}  // namespace qor::e2e
