// What the fuzz targets share: reporting a finding (the message on standard error, then abort,
// which libFuzzer records as a crash with the input saved), cutting the input into fields at NUL
// bytes, the one byte that command lines and environment values cannot hold, and a UTF-8
// decoder for the models of texts that keep well-formed sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::fuzz {

// Called before a finding ends the process, for a target that must remove what it made (a
// file): abort skips the exit handlers.
inline void (*beforeFinding)() = nullptr;

// A disagreement: prints what went wrong and ends the run so libFuzzer keeps the input.
[[noreturn]] inline void finding(std::string_view what) {
  if (beforeFinding != nullptr) {
    beforeFinding();
  }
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

// The code point of the well-formed UTF-8 sequence at `at` and its length, or nullopt when the
// byte there starts none (a stray continuation byte, a cut sequence, an overlong form, a
// surrogate or a code point past U+10FFFF).
inline std::optional<std::pair<char32_t, std::size_t>> decodeUtf8(std::string_view bytes,
                                                                  std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    return std::pair{char32_t{lead}, std::size_t{1}};
  } else if ((lead & 0xE0U) == 0xC0U) {
    length = 2;
    value = lead & 0x1FU;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3;
    value = lead & 0x0FU;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4;
    value = lead & 0x07U;
  } else {
    return std::nullopt;
  }
  if (bytes.size() - at < length) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0U) != 0x80U) {
      return std::nullopt;
    }
    value = (value << 6) | (byte(at + i) & 0x3FU);
  }
  constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < Least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair{value, length};
}

}  // namespace qor::fuzz
