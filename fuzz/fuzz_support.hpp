// What every fuzz target shares: reporting a finding (the message on standard error, then
// abort, which libFuzzer records as a crash with the input saved) and cutting the input into
// fields at NUL bytes, the one byte that command lines and environment values cannot hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace qor::fuzz {

// A disagreement: prints what went wrong and ends the run so libFuzzer keeps the input.
[[noreturn]] inline void finding(std::string_view what) {
  std::fprintf(stderr, "fuzz finding: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void require(bool holds, std::string_view what) {
  if (!holds) {
    finding(what);
  }
}

// The input cut into fields at its NUL bytes, at most maxFields of them; whatever follows
// the last field's terminating NUL is ignored. An input without NUL is one field.
inline std::vector<std::string_view> splitFields(const std::uint8_t* data, std::size_t size,
                                                 std::size_t maxFields) {
  std::vector<std::string_view> fields;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (fields.size() < maxFields) {
    const std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) {
      fields.push_back(input.substr(start));
      break;
    }
    fields.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

}  // namespace qor::fuzz
