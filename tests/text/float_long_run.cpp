// The long exactness run of the float text, opt-in and never run by CTest or CI: N seeded random
// bit patterns (default 10^9), each checked as the test suite checks them, without the strtod
// read-back (std::to_chars's shortest digits read back by its own guarantee, and ours must equal
// them). Usage: text_long_run [count] [seed]; prints progress, the count, failures and seconds.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "float_check.hpp"

int main(int argc, char** argv) {
  const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 1000000000u;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 0x10e9;
  std::mt19937_64 rng(seed);
  const auto start = std::chrono::steady_clock::now();
  const auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::uint64_t failures = 0;
  const std::uint64_t progressStep = count >= 10 ? count / 10 : 1;
  for (std::uint64_t i = 1; i <= count; ++i) {
    const std::uint64_t bits = rng();
    const std::string message =
        qor::text::testing::checkFloat(bits, qor::text::testing::ReadBack::no);
    if (!message.empty()) {
      std::printf("FAIL %s\n", message.c_str());
      if (++failures == 100) break;
    }
    if (i % progressStep == 0) {
      std::printf("%llu checked, %llu failures, %.1f s\n", static_cast<unsigned long long>(i),
                  static_cast<unsigned long long>(failures), seconds());
      std::fflush(stdout);
    }
  }
  std::printf("done: %llu values, seed %llu, %llu failures, %.1f s\n",
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(failures), seconds());
  return failures == 0 ? 0 : 1;
}
