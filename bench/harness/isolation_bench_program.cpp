// The program the isolation benchmark runs: a suite of 1,000 trivial tests, for the cost of a
// worker's and of a fresh process's test, and 8 CPU-bound tests over four suites of two, for what
// two workers gain on two cores across suites.
#include <cstdint>
#include <deque>
#include <string>

#include "qor/harness/test.hpp"

namespace {

QOR_SUITE(trivial, "trivial") {}
QOR_SUITE(cpuBound1, "cpu 1") {}
QOR_SUITE(cpuBound2, "cpu 2") {}
QOR_SUITE(cpuBound3, "cpu 3") {}
QOR_SUITE(cpuBound4, "cpu 4") {}

void nothing() {}

// About 40 ms of arithmetic that the optimiser cannot drop.
void spin() {
  std::uint64_t state = 88172645463325252ULL;
  for (int i = 0; i < 40'000'000; ++i) {
    state ^= state << 13U;
    state ^= state >> 7U;
    state ^= state << 17U;
  }
  QOR_CHK(state != 0U);
}

// The tests are made at start-up: a thousand names are easier counted than written.
struct Registered {
  Registered() {
    for (int i = 0; i < 1000; ++i) {
      names.push_back("trivial " + std::to_string(i));
      tests.emplace_back(trivial, names.back(), &nothing, __FILE__, __LINE__);
    }
    qor::harness::Suite* const cpuSuites[] = {&cpuBound1, &cpuBound2, &cpuBound3, &cpuBound4};
    for (int i = 0; i < 8; ++i) {
      names.push_back("spin " + std::to_string(i));
      tests.emplace_back(*cpuSuites[i / 2], names.back(), &spin, __FILE__, __LINE__);
    }
  }
  std::deque<std::string> names;
  std::deque<qor::harness::TestCase> tests;
};
const Registered registered;

}  // namespace
