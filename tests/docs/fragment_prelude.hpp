// What the documentation's fragments take as given: the test header, the standard headers they
// use, and the suites and types a page names before the fragment that uses them.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "qor/harness/test.hpp"

QOR_SUITE_EXTERN(shelfSuite);
QOR_SUITE_EXTERN(stackSuite);
QOR_SUITE_EXTERN(mathSuite);
QOR_SUITE_EXTERN(sensorSuite);

struct Stack {
  std::vector<int> items;
};
