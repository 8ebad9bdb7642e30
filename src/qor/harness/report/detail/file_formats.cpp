// The registry of file report formats: one line per format.
#include "qor/harness/report/detail/file_formats.hpp"

#include "qor/harness/report/detail/junit_formatter.hpp"
#include "qor/harness/report/detail/tap_formatter.hpp"

namespace qor::harness {

namespace {

constexpr FileFormat Formats[] = {
    {"JUNIT", "JUnit XML", makeJunitReport},
    {"TAP", "TAP", makeTapReport},
};

}  // namespace

std::span<const FileFormat> fileFormats() noexcept { return Formats; }

const FileFormat* fileFormat(std::string_view name) noexcept {
  for (const FileFormat& format : Formats) {
    if (format.name == name) {
      return &format;
    }
  }
  return nullptr;
}

}  // namespace qor::harness
