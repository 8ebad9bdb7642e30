// How sections and tables grow. A test of n sibling sections runs its body n times, and each run
// meets all n sections: n^2 visits, so 2,000 siblings cost 16 times 500 when a visit costs the
// same whatever n. A test whose table has n rows runs n times, and each run reaches its row
// directly: the harness's part of 10,000 rows costs 10 times that of 1,000. QOR_TABLE's own
// argument list is still evaluated whole in every run (C++ builds an initializer list's array
// anew each time: GCC 12 copies the 10,000 constants, 40 kB, per run), which the benchmark of
// the macro shows beside the one of the harness alone. Each benchmark times the small and the
// large test in turn, by the wall clock, and reports the ratio of their times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "qor/harness/initialization.hpp"
#include "qor/harness/test.hpp"

namespace {

// The sibling sections' names, as many as the test at hand has.
std::vector<std::string> siblingNames;

// Which table the table test runs.
void (*tableBody)() = nullptr;

// The rows of the table that the harness alone is given, with no argument list to evaluate.
std::vector<int> tableRows;

}  // namespace

QOR_SUITE(siblingSectionsBench, "sibling sections") {}
QOR_TEST(siblingSectionsBench, "siblings") {
  for (const std::string& name : siblingNames) {
    QOR_SECTION(name) { benchmark::ClobberMemory(); }
  }
}

QOR_SUITE(tableRowsBench, "table rows") {}
QOR_TEST(tableRowsBench, "rows") { tableBody(); }

namespace {

// The rows p0 to p9, p00 to p99, ... written out by the preprocessor: ROWS_1000(1) is 1000, 1001,
// ..., 1999.
#define ROWS_10(p) p##0, p##1, p##2, p##3, p##4, p##5, p##6, p##7, p##8, p##9
#define ROWS_100(p)                                                                         \
  ROWS_10(p##0), ROWS_10(p##1), ROWS_10(p##2), ROWS_10(p##3), ROWS_10(p##4), ROWS_10(p##5), \
      ROWS_10(p##6), ROWS_10(p##7), ROWS_10(p##8), ROWS_10(p##9)
#define ROWS_1000(p)                                                                              \
  ROWS_100(p##0), ROWS_100(p##1), ROWS_100(p##2), ROWS_100(p##3), ROWS_100(p##4), ROWS_100(p##5), \
      ROWS_100(p##6), ROWS_100(p##7), ROWS_100(p##8), ROWS_100(p##9)
#define ROWS_10000(p)                                                                  \
  ROWS_1000(p##0), ROWS_1000(p##1), ROWS_1000(p##2), ROWS_1000(p##3), ROWS_1000(p##4), \
      ROWS_1000(p##5), ROWS_1000(p##6), ROWS_1000(p##7), ROWS_1000(p##8), ROWS_1000(p##9)

void thousandRows() {
  const int row = QOR_TABLE(ROWS_1000(1));
  benchmark::DoNotOptimize(row);
}

void tenThousandRows() {
  const int row = QOR_TABLE(ROWS_10000(1));
  benchmark::DoNotOptimize(row);
}

void rowsGivenDirectly() {
  const std::size_t row = qor::harness::enterTableRow(
      qor::harness::sourcePlace(__FILE__, __LINE__, 0), tableRows.size(), tableRows.data(),
      [](const void* table, std::size_t index) {
        return std::to_string(static_cast<const int*>(table)[index]);
      });
  benchmark::DoNotOptimize(tableRows[row]);
}

// Hears every event and keeps none, in place of the console report.
class Silent : public qor::harness::OutputFormatter {};

void runQuietly(const qor::harness::Suite& suite) {
  static const bool registered = [] {
    qor::harness::addFormatter(std::make_shared<Silent>(), qor::harness::ConsoleReport::Instead);
    return true;
  }();
  benchmark::DoNotOptimize(registered);
  qor::harness::runSuite(suite);
}

// Runs small() and large() once per iteration, and reports the milliseconds of each and their
// ratio.
template <class Small, class Large>
void timeGrowth(benchmark::State& state, Small small, Large large) {
  using Clock = std::chrono::steady_clock;
  std::chrono::duration<double> smallTime{};
  std::chrono::duration<double> largeTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    small();
    const Clock::time_point middle = Clock::now();
    large();
    const Clock::time_point end = Clock::now();
    smallTime += middle - start;
    largeTime += end - middle;
  }
  const auto perIteration = benchmark::Counter::kAvgIterations;
  state.counters["small_ms"] = benchmark::Counter(smallTime.count() * 1e3, perIteration);
  state.counters["large_ms"] = benchmark::Counter(largeTime.count() * 1e3, perIteration);
  state.counters["ratio"] = largeTime / smallTime;
}

void runSiblings(int count) {
  siblingNames.clear();
  for (int i = 0; i < count; ++i) {
    siblingNames.push_back("sibling " + std::to_string(i));
  }
  runQuietly(siblingSectionsBench);
}

// 500 sibling sections against 2,000: ratio 16 when each visit costs the same.
void BM_SiblingSections500To2000(benchmark::State& state) {
  timeGrowth(
      state, [] { runSiblings(500); }, [] { runSiblings(2000); });
}
BENCHMARK(BM_SiblingSections500To2000)->Unit(benchmark::kMillisecond);

// A table of 1,000 rows against one of 10,000 through QOR_TABLE: the harness's part grows as the
// rows, the argument list's as their square.
void BM_TableRows1000To10000(benchmark::State& state) {
  timeGrowth(
      state,
      [] {
        tableBody = thousandRows;
        runQuietly(tableRowsBench);
      },
      [] {
        tableBody = tenThousandRows;
        runQuietly(tableRowsBench);
      });
}
BENCHMARK(BM_TableRows1000To10000)->Unit(benchmark::kMillisecond);

void runRowsGivenDirectly(int count) {
  tableRows.assign(static_cast<std::size_t>(count), 7);
  tableBody = rowsGivenDirectly;
  runQuietly(tableRowsBench);
}

// The same without the macro's argument list: the harness's part, ratio 10.
void BM_TableRowsInTheHarness1000To10000(benchmark::State& state) {
  timeGrowth(
      state, [] { runRowsGivenDirectly(1000); }, [] { runRowsGivenDirectly(10000); });
}
BENCHMARK(BM_TableRowsInTheHarness1000To10000)->Unit(benchmark::kMillisecond);

}  // namespace
