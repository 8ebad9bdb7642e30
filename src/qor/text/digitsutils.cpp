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

std::string toString(std::int64_t x) {
  std::string s;
  addInt(s, x);
  return s;
}

}  // namespace qor::text
