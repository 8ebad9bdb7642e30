// Float text into strings: the shortest round-trip decimal text of a binary64, built in
// a 65-char stack buffer and appended to the string in one growth step. No other heap use.
#pragma once

#include <cstddef>
#include <string>

#include "qor/text/digitsutils.hpp"  // the integer overloads of toString
#include "qor/text/dragonbox.hpp"

namespace qor::text {

// Writes the text of x (with ".0" on integral fixed forms) into buffer, puts a NUL behind it
// and returns its length (the NUL not counted).
int writeFloatToBufferRoundtrip(char (&buffer)[FloatBufferSize], double x);

// Appends n characters to s in one growth step: the float text's name for addChars.
inline void addCstringN(std::string& s, const char* chars, std::size_t n) { addChars(s, chars, n); }

// Appends the text of x to s, through a 65-char buffer of its own.
void addFloatRoundtrip(std::string& s, double x);

// Appends the text of x to s: "5.0", "0.1", "1e+21", "-0.0", "nan", "inf", ...
void addFloat(std::string& s, double x);

// A new string holding the text of x.
std::string toString(double x);

}  // namespace qor::text
