// Float text into strings: buffer on the stack, one append at the end.
#include "qor/text/formatfloat.hpp"

namespace qor::text {

int writeFloatToBufferRoundtrip(char (&buffer)[FloatBufferSize], double x) {
  const int n = toCharsEarlyLength(buffer, x, /*appendDotZero=*/true);
  buffer[n] = '\0';
  return n;
}

void addFloatRoundtrip(std::string& s, double x) {
  char buffer[FloatBufferSize];
  const int n = writeFloatToBufferRoundtrip(buffer, x);
  addChars(s, buffer, static_cast<std::size_t>(n));
}

void addFloat(std::string& s, double x) { addFloatRoundtrip(s, x); }

std::string toString(double x) {
  // Built from the buffer in one construction (appending to an empty string costs a third more),
  // with the length that comes early: the allocation overlaps the making of the digits.
  char buffer[FloatBufferSize];
  const int n = toCharsEarlyLength(buffer, x, /*appendDotZero=*/true);
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace qor::text
