// The program the isolation benchmark runs: a suite of 1,000 trivial tests, for the cost of a
// child process per test, and a suite of CPU-bound tests, for what two jobs gain on two cores.
#include <cstdint>
#include <deque>
#include <string>

#include "qor/harness/test.hpp"

namespace {

QOR_SUITE(trivial, "trivial") {}
QOR_SUITE(cpuBound, "cpu") {}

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
    for (int i = 0; i < 8; ++i) {
      names.push_back("spin " + std::to_string(i));
      tests.emplace_back(cpuBound, names.back(), &spin, __FILE__, __LINE__);
    }
  }
  std::deque<std::string> names;
  std::deque<qor::harness::TestCase> tests;
};
const Registered registered;

}  // namespace
