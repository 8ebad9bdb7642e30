// What isolation costs: the benchmark program's 1,000 trivial tests run in one process and each
// in a child of its own (the difference over 1,000 is the cost per test), and its CPU-bound tests
// isolated one at a time and two at a time (their ratio is what two jobs gain). Each iteration
// is a whole run of the program, timed by the wall clock.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
  timeRuns(state, "trivial::*", {}, 1000);
}
void BM_ThousandTrivialTestsIsolated(benchmark::State& state) {
  timeRuns(state, "trivial::*", {"QORTEST_ISOLATE=1"}, 1000);
}
void BM_CpuBoundTestsIsolatedOneJob(benchmark::State& state) {
  timeRuns(state, "cpu::*", {"QORTEST_JOBS=1"}, 8);
}
void BM_CpuBoundTestsIsolatedTwoJobs(benchmark::State& state) {
  timeRuns(state, "cpu::*", {"QORTEST_JOBS=2"}, 8);
}

BENCHMARK(BM_ThousandTrivialTestsInOneProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThousandTrivialTestsIsolated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuBoundTestsIsolatedOneJob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuBoundTestsIsolatedTwoJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
