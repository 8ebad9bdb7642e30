// The price of the frames in real code: radar_lock::doRadar (three frames, three marked lines)
// against the same arithmetic without frames (the peer), on the same angles, in the same run.
// The ratio doRadar / plain is the frames' share of a small procedure with a libm call in it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "qor/runtime/frames.hpp"
#include "radar_lock/radar_lock.hpp"

// The controller's arithmetic, test for test, in the same shape (three functions with external
// linkage in one file, the compiler free to inline them), with no frames and no marked lines.
namespace radar_lock_plain {

double overShootDeg = radar_lock::DefaultOvershootDeg;

double normalizeRelative(double angleDeg) {
  double r = std::fmod(angleDeg, 360.0);
  if (r >= 180.0) {
    r -= 360.0;
  } else if (r < -180.0) {
    r += 360.0;
  }
  return r;
}

double clamp(double x, double lo, double hi) {
  if (lo > x) {
    return lo;
  }
  if (x > hi) {
    return hi;
  }
  return x;
}

double doRadar(double radarHeadingDeg, double enemyBearingDeg) {
  double gap = normalizeRelative(enemyBearingDeg - radarHeadingDeg);
  if (gap < 0.0) {
    gap -= overShootDeg;
  } else {
    gap += overShootDeg;
  }
  return clamp(gap, -radar_lock::RadarTurnLimitDeg, radar_lock::RadarTurnLimitDeg);
}

}  // namespace radar_lock_plain

namespace {

constexpr std::size_t Angles = 1 << 12;  // a power of two

const std::vector<double>& angles() {
  static const std::vector<double> data = [] {
    std::vector<double> v;
    std::mt19937_64 rng(45);
    std::uniform_real_distribution<double> angle(-720.0, 720.0);
    for (std::size_t i = 0; i < 2 * Angles; ++i) v.push_back(angle(rng));
    return v;
  }();
  return data;
}

// Called as the test program calls it: from code that keeps a frame of its own.
template <double (*DoRadar)(double, double)>
void run(benchmark::State& state) {
  QOR_MODULE_FRAME("radar_lock_cost_bench");
  const std::vector<double>& a = angles();
  std::size_t i = 0;
  double sum = 0.0;
  for (auto _ : state) {
    const std::size_t j = 2 * (i++ & (Angles - 1));
    sum += DoRadar(a[j], a[j + 1]);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

void BM_DoRadar_plainArithmetic(benchmark::State& state) { run<radar_lock_plain::doRadar>(state); }
void BM_DoRadar_withFrames(benchmark::State& state) { run<radar_lock::doRadar>(state); }

}  // namespace

BENCHMARK(BM_DoRadar_plainArithmetic);
BENCHMARK(BM_DoRadar_withFrames);
