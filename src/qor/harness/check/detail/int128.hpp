// GCC's and Clang's 128-bit integers, which the standard integer traits leave out in ISO mode
// (-std=c++20): checks compare and show them as they do every other integer.
#pragma once

#include <concepts>
#include <type_traits>

namespace qor::harness {

// __extension__ keeps -Wpedantic quiet about them.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UnsignedInt128;

namespace detail {

template <class T>
concept Integer128 = std::same_as<T, Int128> || std::same_as<T, UnsignedInt128>;

// Every integer type, the 128-bit ones in any language mode.
template <class T>
concept AnyInteger = std::integral<T> || Integer128<T>;

template <class T>
inline constexpr bool isSignedInteger = std::is_signed_v<T> || std::same_as<T, Int128>;

template <class T>
struct UnsignedOf {
  using type = std::make_unsigned_t<T>;
};
template <>
struct UnsignedOf<Int128> {
  using type = UnsignedInt128;
};
template <>
struct UnsignedOf<UnsignedInt128> {
  using type = UnsignedInt128;
};

// Reads a negative-free signed value as its unsigned type.
template <class T>
constexpr typename UnsignedOf<T>::type asUnsigned(T value) noexcept {
  return static_cast<typename UnsignedOf<T>::type>(value);
}

}  // namespace detail
}  // namespace qor::harness
