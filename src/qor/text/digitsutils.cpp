// Integer text: digits formed back to front, two at a time from digits100, in a 24-char
// stack scratch, then appended to the string in one step. No heap use besides that append.
#include "qor/text/digitsutils.hpp"

namespace qor::text {

void addChars(std::string& s, const char* chars, std::size_t n) { s.append(chars, n); }

void addIntImpl(std::string& s, std::uint64_t magnitude, bool negative) {
  constexpr int ScratchSize = 24;  // sign + 20 digits of 2^64 - 1, with room to spare
  char scratch[ScratchSize];
  char* const end = scratch + ScratchSize;
  char* p = writeDigitsBackwards(end, magnitude);
  p[-1] = '-';  // kept only when negative, without a branch on the sign
  p -= negative ? 1 : 0;
  addChars(s, p, static_cast<std::size_t>(end - p));
}

void addInt(std::string& s, std::int64_t x) { addIntImpl(s, magnitudeOf(x), x < 0); }

namespace {

// 10^19, the largest power of ten below 2^64: a 128-bit magnitude is at most two such groups
// and a rest below 2^64 / 10^19.
constexpr std::uint64_t TenToThe19 = 10'000'000'000'000'000'000ULL;
constexpr int GroupDigits = 19;

__extension__ void addMagnitude128(std::string& s, unsigned __int128 magnitude, bool negative) {
  if (magnitude >> 64 == 0) {
    addIntImpl(s, static_cast<std::uint64_t>(magnitude), negative);
    return;
  }
  // Groups of 19 digits, the lowest last; every group but the first keeps its leading zeros.
  std::uint64_t groups[3];
  int count = 0;
  while (magnitude >> 64 != 0) {
    groups[count++] = static_cast<std::uint64_t>(magnitude % TenToThe19);
    magnitude /= TenToThe19;
  }
  addIntImpl(s, static_cast<std::uint64_t>(magnitude), negative);
  while (count > 0) {
    char scratch[GroupDigits];
    char* const end = scratch + GroupDigits;
    char* p = writeDigitsBackwards(end, groups[--count]);
    while (p > scratch) {
      *--p = '0';
    }
    addChars(s, scratch, GroupDigits);
  }
}

}  // namespace

__extension__ void addInt128(std::string& s, __int128 x) {
  const auto magnitude = static_cast<unsigned __int128>(x);
  addMagnitude128(s, x < 0 ? -magnitude : magnitude, x < 0);
}

__extension__ void addUnsignedInt128(std::string& s, unsigned __int128 x) {
  addMagnitude128(s, x, false);
}

std::string toString(std::int64_t x) {
  std::string s;
  addInt(s, x);
  return s;
}

}  // namespace qor::text
