// What running tests in other processes costs: the benchmark program's 1,000 trivial tests in
// one process, in two workers and each in a fresh process (the difference over 1,000 is the cost
// per test), and its 8 CPU-bound tests over four suites serially in one process and in two
// workers (their ratio is what two workers gain on two cores). Each iteration is a whole run of
// the program, timed by the wall clock. BM_Ratios times the runs side by side and reports the
// ratios and the costs per test as counters.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program with the filter and the settings, its report to /dev/null; true when it ran
// and its status is the expected one.
bool runProgram(const char* filter, const std::vector<std::string>& settings, int status) {
  std::vector<std::string> texts;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string(*entry).rfind("QORTEST_", 0) != 0) {
      texts.emplace_back(*entry);
    }
  }
  texts.insert(texts.end(), settings.begin(), settings.end());
  std::vector<char*> env;
  for (std::string& text : texts) {
    env.push_back(text.data());
  }
  env.push_back(nullptr);
  std::string program = QOR_ISOLATION_BENCH_PROGRAM;
  std::string argument = filter;
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int waitStatus = 0;
  return started && waitpid(pid, &waitStatus, 0) == pid && WIFEXITED(waitStatus) &&
         WEXITSTATUS(waitStatus) == status;
}

constexpr const char* Trivial = "trivial::*";
constexpr const char* CpuBound = "cpu *::*";
const std::vector<std::string> OneProcess = {};
const std::vector<std::string> TwoWorkers = {"QORTEST_JOBS=2"};
const std::vector<std::string> FreshProcesses = {"QORTEST_ISOLATE=1"};

void timeRuns(benchmark::State& state, const char* filter, const std::vector<std::string>& settings,
              std::int64_t tests) {
  for (auto _ : state) {
    if (!runProgram(filter, settings, 0)) {
      state.SkipWithError("the benchmark program did not run as expected");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * tests);
}

void BM_ThousandTrivialTestsInOneProcess(benchmark::State& state) {
  timeRuns(state, Trivial, OneProcess, 1000);
}
void BM_ThousandTrivialTestsInTwoWorkers(benchmark::State& state) {
  timeRuns(state, Trivial, TwoWorkers, 1000);
}
void BM_ThousandTrivialTestsInFreshProcesses(benchmark::State& state) {
  timeRuns(state, Trivial, FreshProcesses, 1000);
}
void BM_CpuBoundTestsOfFourSuitesInOneProcess(benchmark::State& state) {
  timeRuns(state, CpuBound, OneProcess, 8);
}
void BM_CpuBoundTestsOfFourSuitesInTwoWorkers(benchmark::State& state) {
  timeRuns(state, CpuBound, TwoWorkers, 8);
}

// Seconds of one run; negative when it did not run as expected.
double secondsOf(const char* filter, const std::vector<std::string>& settings) {
  const auto started = std::chrono::steady_clock::now();
  if (!runProgram(filter, settings, 0)) {
    return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Every run once per iteration: the ratios of two workers to one process (1,000 trivial tests;
// 8 CPU-bound tests over four suites) and the cost of a test in a worker and in a fresh process,
// in microseconds, over the run in one process.
void BM_Ratios(benchmark::State& state) {
  double trivialOne = 0;
  double trivialWorkers = 0;
  double trivialFresh = 0;
  double cpuOne = 0;
  double cpuWorkers = 0;
  for (auto _ : state) {
    const double runs[] = {secondsOf(Trivial, OneProcess), secondsOf(Trivial, TwoWorkers),
                           secondsOf(Trivial, FreshProcesses), secondsOf(CpuBound, OneProcess),
                           secondsOf(CpuBound, TwoWorkers)};
    for (const double seconds : runs) {
      if (seconds < 0) {
        state.SkipWithError("the benchmark program did not run as expected");
        return;
      }
    }
    trivialOne += runs[0];
    trivialWorkers += runs[1];
    trivialFresh += runs[2];
    cpuOne += runs[3];
    cpuWorkers += runs[4];
    state.SetIterationTime(runs[0] + runs[1] + runs[2] + runs[3] + runs[4]);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["trivial_2workers_over_1process"] = trivialWorkers / trivialOne;
  state.counters["cpu_4suites_2workers_over_1process"] = cpuWorkers / cpuOne;
  // Two workers run two tests at a time: a test's own cost is twice its share of the time.
  state.counters["us_per_test_in_a_worker"] =
      2 * (trivialWorkers - trivialOne) / iterations / 1000 * 1e6;
  state.counters["us_per_test_in_a_fresh_process"] =
      (trivialFresh - trivialOne) / iterations / 1000 * 1e6;
}

BENCHMARK(BM_ThousandTrivialTestsInOneProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThousandTrivialTestsInTwoWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThousandTrivialTestsInFreshProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuBoundTestsOfFourSuitesInOneProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuBoundTestsOfFourSuitesInTwoWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ratios)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
