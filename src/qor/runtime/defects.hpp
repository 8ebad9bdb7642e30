// The runtime checks and the defects they raise. Each check is an inline comparison; the raisers
// are out of line, called only on failure, and form their message in one allocation. The loop
// guards are in loop_guards.hpp, the raise of a defect itself in sys_fatal.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qor/runtime/exceptions.hpp"

namespace qor::runtime {

[[noreturn]] void raiseIndexError2(std::int64_t index, std::int64_t high);
[[noreturn]] void raiseIndexError4(std::int64_t first, std::int64_t last, std::int64_t length);
[[noreturn]] void raiseRangeErrorI(std::int64_t value, std::int64_t low, std::int64_t high);
[[noreturn]] void raiseRangeErrorNoArgs();
[[noreturn]] void raiseOverflow();
[[noreturn]] void raiseObjectConversionError();
[[noreturn]] void raiseNilDispatch();
// Raises NilAccessDefect "cannot dispatch; dispatcher is nil" when p is null.
inline void chckNilDisp(const void* p) {
  if (p == nullptr) [[unlikely]] {
    raiseNilDispatch();
  }
}

// Checked index into anything with size() and operator[].
template <class Container>
decltype(auto) checkedAt(Container& c, std::int64_t i) {
  const auto n = static_cast<std::int64_t>(c.size());
  if (i < 0 || i >= n) [[unlikely]] {
    raiseIndexError2(i, n - 1);
  }
  return c[static_cast<std::size_t>(i)];
}

// Checked view of elements first..last (inclusive) of a container of length n.
inline void checkView(std::int64_t first, std::int64_t last, std::int64_t n) {
  if (first <= last && (first < 0 || last >= n)) [[unlikely]] {
    raiseIndexError4(first, last, n);
  }
}

// Checked narrowing: to a length (0 ... INT64_MAX), to a character (0 ... 255).
inline std::uint64_t toLength(std::int64_t v) {
  if (v < 0) [[unlikely]] {
    raiseRangeErrorI(v, 0, INT64_MAX);
  }
  return static_cast<std::uint64_t>(v);
}
inline char toChar(std::int64_t v) {
  if (v < 0 || v > 255) [[unlikely]] {
    raiseRangeErrorI(v, 0, 255);
  }
  return static_cast<char>(static_cast<unsigned char>(v));
}

// Checked signed 64-bit arithmetic: an overflow raises, no wrapped result is used.
inline std::int64_t addChecked(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) [[unlikely]] {
    raiseOverflow();
  }
  return r;
}
inline std::int64_t subChecked(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) [[unlikely]] {
    raiseOverflow();
  }
  return r;
}
inline std::int64_t mulChecked(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) [[unlikely]] {
    raiseOverflow();
  }
  return r;
}

}  // namespace qor::runtime
