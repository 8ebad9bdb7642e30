// More tests of the shelf suite, defined in shelf_test.cpp. A suite's files run in the byte
// order of their paths, so these tests run before that file's.
#include <cmath>

#include "on_purpose.hpp"
#include "qor/harness/test.hpp"
#include "shelf.hpp"

QOR_SUITE_EXTERN(shelfSuite);

QOR_TEST(shelfSuite, "checks in blocks and lambdas") {
  for (int row = 0; row < 2; ++row) {
    if (row == 1) {
      QOR_CHK(row * 10 == pick(10, 11));
    }
  }
  const auto inLambda = [](int count) { QOR_CHK(count > pick(0, 5)); };
  inLambda(3);
  // clang-format off
  int a = pick(5, 6); QOR_CHK(a == 5); QOR_CHK(a != 6);
  // clang-format on
}

QOR_TEST(shelfSuite, "near") {
  const double average = 40.0 / pick(3.0, 4.0);
  QOR_CHK_NEAR(average, 13.333, 1e-3);
  QOR_CHK_NEAR(std::sqrt(pick(2.0, 2.1)) * std::sqrt(2.0), 2, 1e-12);
}
