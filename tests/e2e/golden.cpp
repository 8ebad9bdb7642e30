// Reading golden files and writing texts back in their notation.
#include "golden.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "build_paths.hpp"

namespace qor::e2e {
namespace {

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
  if (from.empty()) {
    return text;
  }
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

std::string toGoldenNotation(std::string text) {
  text = replaceAll(std::move(text), EscapeCharacter, EscapeNotation);
  return replaceAll(std::move(text), SourceDir, "@SOURCE_DIR@");
}

}  // namespace qor::e2e
