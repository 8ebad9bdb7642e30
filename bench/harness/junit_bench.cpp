// The JUnit report over repeated runs: the formatter hears R runs of a suite of 100 tests (every
// tenth failing) and writes its report once at the end. The time per reported test stays the
// same from 1 to 1,000 repetitions: the report grows linearly, and is written once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "qor/harness/report/detail/junit_formatter.hpp"

namespace {

constexpr int TestsPerRun = 100;

void BM_JunitReportOfRepeatedRuns(benchmark::State& state) {
  const auto repetitions = static_cast<std::uint64_t>(state.range(0));
  const std::string path = "/tmp/qor_junit_bench_" + std::to_string(::getpid()) + ".xml";
  std::vector<std::string> names;
  std::vector<qor::harness::TestName> selected;
  for (int i = 0; i < TestsPerRun; ++i) {
    names.push_back("test " + std::to_string(i));
  }
  for (const std::string& name : names) {
    selected.push_back({"suite", name});
  }
  qor::harness::CheckFailure check;
  check.file = "bench.cpp";
  check.line = 12;
  check.column = 7;
  check.expression = "rate == 5.0";
  check.operands.push_back({"rate", "0.0"});
  qor::harness::Failure failure;
  failure.check = check;
  for (auto _ : state) {
    qor::harness::JunitFormatter formatter(path);
    for (std::uint64_t run = 0; run < repetitions; ++run) {
      formatter.runStarted({selected, run, repetitions});
      formatter.suiteStarted("suite");
      for (int i = 0; i < TestsPerRun; ++i) {
        formatter.testStarted(names[static_cast<std::size_t>(i)]);
        const bool fails = i % 10 == 0;
        if (fails) {
          formatter.failureOccurred(failure);
        }
        formatter.testEnded(
            {"suite", names[static_cast<std::size_t>(i)],
             fails ? qor::harness::TestStatus::FAILED : qor::harness::TestStatus::OK,
             std::chrono::microseconds(15), ""});
      }
      formatter.suiteEnded();
      formatter.runEnded({90, 10, 0, std::chrono::milliseconds(2), run, run + 1 == repetitions});
    }
  }
  ::unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(repetitions) *
                          TestsPerRun);
  state.counters["repetitions"] = static_cast<double>(repetitions);
}

BENCHMARK(BM_JunitReportOfRepeatedRuns)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
