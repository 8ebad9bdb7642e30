// QOR_CHK_NEAR's judgement, |actual - expected| <= tolerance, in the operands' own precision:
// two integers by their exact distance (which may need 129 bits), anything with a floating
// operand in the widest floating type among the operands, so that neither a 64-bit integer nor
// a long double is rounded to a double first. Equal values hold, infinities included; a NaN
// anywhere fails. A tolerance is compared with the distance exactly, whatever its type.
#pragma once

#include <concepts>
#include <limits>
#include <type_traits>

#include "qor/harness/check/detail/decompose.hpp"
#include "qor/harness/check/detail/int128.hpp"

namespace qor::harness::detail {

// The numbers QOR_CHK_NEAR takes: integers (the 128-bit ones too), characters, bool, floats.
template <class T>
concept NearNumber = AnyInteger<T> || std::floating_point<T>;

// 2^128, where an unsigned 128-bit distance wraps.
inline constexpr long double TwoTo128 = 0x1p128L;

// A distance between two integers: `low`, plus 2^128 when `beyond` (only two 128-bit operands
// of opposite signs get that far).
struct IntegerDistance {
  UnsignedInt128 low = 0;
  bool beyond = false;
};

// An integer as its sign and magnitude, so that every pair of integer types meets in one type.
struct SignedMagnitude {
  bool negative = false;
  UnsignedInt128 magnitude = 0;
};

template <class T>
constexpr SignedMagnitude signedMagnitude(T value) noexcept {
  if constexpr (std::same_as<T, bool>) {
    return {false, value ? 1U : 0U};
  } else if constexpr (isSignedInteger<T>) {
    // The 128-bit pattern of a negative value is 2^128 - |value|, so 0 minus it is |value|, the
    // most negative value included.
    const auto bits = static_cast<UnsignedInt128>(value);
    return value < 0 ? SignedMagnitude{true, UnsignedInt128{0} - bits}
                     : SignedMagnitude{false, bits};
  } else {
    return {false, static_cast<UnsignedInt128>(value)};
  }
}

constexpr IntegerDistance integerDistance(SignedMagnitude a, SignedMagnitude b) noexcept {
  if (a.negative == b.negative) {
    return {a.magnitude < b.magnitude ? b.magnitude - a.magnitude : a.magnitude - b.magnitude,
            false};
  }
  const UnsignedInt128 sum = a.magnitude + b.magnitude;
  return {sum, sum < a.magnitude};
}

// Whether a count of at most 2^128 - 1 is at most a non-negative floating value: the count is
// at most the floor of the value, which converts exactly below 2^128.
template <class F>
constexpr bool countAtMost(UnsignedInt128 count, F bound) noexcept {
  const auto wide = convertTo<long double>(bound);
  return wide >= TwoTo128 || count <= static_cast<UnsignedInt128>(wide);
}

// distance <= tolerance for an integer distance.
template <class T>
constexpr bool integerDistanceWithin(IntegerDistance distance, T tolerance) noexcept {
  if constexpr (std::floating_point<T>) {
    if (!(tolerance >= 0)) {  // negative, or NaN
      return false;
    }
    if (!distance.beyond) {
      return countAtMost(distance.low, tolerance);
    }
    // Past 2^128 a long double's spacing is 2^65 or more, so taking 2^128 away is exact.
    const auto wide = convertTo<long double>(tolerance);
    return wide >= TwoTo128 && countAtMost(distance.low, wide - TwoTo128);
  } else {
    const SignedMagnitude bound = signedMagnitude(tolerance);
    return !bound.negative && !distance.beyond && distance.low <= bound.magnitude;
  }
}

// The floating type the distance is measured in: the widest floating operand's, or long double
// when an integer operand has more digits than that type keeps.
template <class T>
struct FloatingOf {
  using type = T;
};
template <class T>
requires AnyInteger<T>
struct FloatingOf<T> {
  using type = std::conditional_t<(std::numeric_limits<T>::digits > 53), long double, double>;
};
template <>
struct FloatingOf<Int128> {
  using type = long double;
};
template <>
struct FloatingOf<UnsignedInt128> {
  using type = long double;
};

template <class A, class B>
using NearFloating =
    std::conditional_t<(std::numeric_limits<typename FloatingOf<A>::type>::digits >=
                        std::numeric_limits<typename FloatingOf<B>::type>::digits),
                       typename FloatingOf<A>::type, typename FloatingOf<B>::type>;

// distance <= tolerance for a floating distance (non-negative, infinite or NaN).
template <class F, class T>
constexpr bool floatingDistanceWithin(F distance, T tolerance) noexcept {
  if constexpr (std::floating_point<T>) {
    using Common = std::conditional_t<(sizeof(T) > sizeof(F)), T, F>;
    return convertTo<Common>(distance) <= convertTo<Common>(tolerance);
  } else {
    // An integer tolerance: a distance of 2^128 or more is past every integer; below that its
    // floor converts exactly, and the distance is within the tolerance when the floor is below
    // it, or equal to it with nothing after the point.
    const SignedMagnitude bound = signedMagnitude(tolerance);
    if (bound.negative || !(distance >= 0)) {
      return false;
    }
    const auto wide = convertTo<long double>(distance);
    if (!(wide < TwoTo128)) {
      return false;
    }
    const auto floor = static_cast<UnsignedInt128>(wide);
    return floor < bound.magnitude ||
           (floor == bound.magnitude && wide <= static_cast<long double>(floor));
  }
}

template <class A, class B, class T>
constexpr bool isNear(A actual, B expected, T tolerance) noexcept {
  if constexpr (std::floating_point<T>) {
    if (!(tolerance >= 0) && !(tolerance < 0)) {  // NaN
      return false;
    }
  }
  if constexpr (AnyInteger<A> && AnyInteger<B>) {
    const SignedMagnitude a = signedMagnitude(actual);
    const SignedMagnitude b = signedMagnitude(expected);
    if (a.negative == b.negative && a.magnitude == b.magnitude) {
      return true;
    }
    return integerDistanceWithin(integerDistance(a, b), tolerance);
  } else {
    using F = NearFloating<A, B>;
    const F a = convertTo<F>(actual);
    const F b = convertTo<F>(expected);
    // Equal, infinities included; false for a NaN. Written with <= and >=, as == of floating
    // values is what -Wfloat-equal flags.
    if (a <= b && a >= b) {
      return true;
    }
    // A NaN makes the distance NaN, which is within nothing.
    return floatingDistanceWithin(a < b ? b - a : a - b, tolerance);
  }
}

}  // namespace qor::harness::detail
