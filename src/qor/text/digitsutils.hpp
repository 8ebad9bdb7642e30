// Two-digit tables and the decimal text of 64-bit integers.
// Promises: the tables are constant and shared; integer text is "-" (for negatives) and the
// digits of the unsigned magnitude, built in a 24-char stack scratch and appended in one step.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace qor::text {

namespace detail {
constexpr std::array<char, 200> makeDigits100() {
  std::array<char, 200> t{};
  for (std::size_t n = 0; n < 100; ++n) {
    t[2 * n] = static_cast<char>('0' + n / 10);
    t[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return t;
}
constexpr std::array<std::uint8_t, 100> makeTrailingZeros100() {
  std::array<std::uint8_t, 100> t{};
  for (std::size_t n = 0; n < 100; ++n) {
    t[n] = static_cast<std::uint8_t>(n == 0 ? 2 : (n % 10 == 0 ? 1 : 0));
  }
  return t;
}
}  // namespace detail

// The 200 characters "00", "01", ... "99": the two digits of n are at offsets 2n and 2n+1.
inline constexpr std::array<char, 200> digits100 = detail::makeDigits100();

// Entry n: the number of zero digits at the end of n written with two digits
// (2 for 0; 1 for 10, 20, ... 90; 0 otherwise).
inline constexpr std::array<std::uint8_t, 100> trailingZeros100 = detail::makeTrailingZeros100();

// Writes the two digits of n (0 <= n < 100) to dst[0] and dst[1].
inline void utoa2Digits(char* dst, std::uint32_t n) {
  std::memcpy(dst, digits100.data() + 2 * n, 2);
}

// The number of zero digits at the end of n (0 <= n < 100) written with two digits.
inline int trailingZeros2Digits(std::uint32_t n) { return trailingZeros100[n]; }

// The longest integer text, "-9223372036854775808".
inline constexpr int MaxIntTextLength = 20;

// The magnitude of x as an unsigned value; INT64_MIN gives 2^63.
constexpr std::uint64_t magnitudeOf(std::int64_t x) noexcept {
  const std::uint64_t bits = static_cast<std::uint64_t>(x);
  return x < 0 ? 0 - bits : bits;  // unsigned negation, well defined modulo 2^64
}

// The number of characters of the decimal text of x, the sign included.
constexpr int intTextLength(std::int64_t x) noexcept {
  std::uint64_t magnitude = magnitudeOf(x);
  int length = x < 0 ? 2 : 1;
  for (; magnitude >= 10; magnitude /= 10) {
    ++length;
  }
  return length;
}

// The one integer-to-decimal routine: writes the digits of magnitude back to front so that the
// last one stands just before end, two at a time from digits100, and returns the first. No
// allocation and no library call, so it serves constant evaluation and signal handlers alike.
constexpr char* writeDigitsBackwards(char* end, std::uint64_t magnitude) noexcept {
  char* p = end;
  while (magnitude >= 100) {
    const std::uint64_t pair = (magnitude % 100) * 2;
    magnitude /= 100;
    *--p = digits100[pair + 1];
    *--p = digits100[pair];
  }
  if (magnitude >= 10) {
    *--p = digits100[magnitude * 2 + 1];
    *--p = digits100[magnitude * 2];
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  return p;
}

// Writes the decimal text of x to dst (room for intTextLength(x) characters, at most
// MaxIntTextLength) and returns the end of the text.
constexpr char* writeInt(char* dst, std::int64_t x) noexcept {
  char* const end = dst + intTextLength(x);
  char* const first = writeDigitsBackwards(end, magnitudeOf(x));
  if (x < 0) {
    first[-1] = '-';
  }
  return end;
}

// Where integer and float text reach a string: one append, so at most one growth step.
void addChars(std::string& s, const char* chars, std::size_t n);

// Appends "-" when negative is set, then the decimal digits of magnitude (no leading zeros;
// 0 gives "0"), all in one append.
void addIntImpl(std::string& s, std::uint64_t magnitude, bool negative = false);

// Appends the decimal text of x: "-" for negatives, then the magnitude (INT64_MIN in full).
void addInt(std::string& s, std::int64_t x);

// The decimal text of GCC's and Clang's 128-bit integers, as addInt writes the 64-bit ones
// (__extension__ keeps -Wpedantic quiet about the types).
__extension__ void addInt128(std::string& s, __int128 x);
__extension__ void addUnsignedInt128(std::string& s, unsigned __int128 x);

// A new string holding the decimal text of x.
std::string toString(std::int64_t x);

// The float text (text/formatfloat.hpp), declared here too so that wherever the integer text is
// visible a double never converts silently to it.
std::string toString(double x);

// Other signed and narrower unsigned integer types print through the int64 text, so that
// toString(5) is not ambiguous between the int64 and double overloads.
template <std::integral T>
requires(!std::same_as<T, std::int64_t> && !std::same_as<T, bool> &&
         (std::signed_integral<T> || sizeof(T) < sizeof(std::int64_t))) std::string toString(T x) {
  return toString(static_cast<std::int64_t>(x));
}

}  // namespace qor::text
