// The user program's switch: with USER_PROGRAM_FAIL set, every check is handed a wrong value on
// purpose, so that its failure report can be compared with a golden file.
#pragma once

#include <cstdlib>

inline bool failOnPurpose() { return std::getenv("USER_PROGRAM_FAIL") != nullptr; }

// The right value normally, the wrong one when failures are asked for.
template <class T>
T pick(T right, T wrong) {
  return failOnPurpose() ? wrong : right;
}
