// Failures from any thread: checks failing on many threads at once each reach every formatter
// whole and fail the running test once, with their own thread's context and the test's section;
// a failed QOR_REQUIRE on a worker reports and lets the worker go on; a failure outside any test
// goes to standard error and fails the program. The tsan preset runs these under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/unittest.hpp"
#include "qor/runtime/exit.hpp"
#include "support/captured_stream.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::harnessState;
using qor::harness::TestStatus;
using qor::harness::testing_support::CapturedStream;
using qor::harness::testing_support::HarnessFixture;
using qor::harness::testing_support::joinedLines;

constexpr int Workers = 8;
constexpr int RoundsPerWorker = 50;

// Runs work on Workers threads at once, each told its number.
template <class Work>
void onWorkers(Work work) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int worker = 0; worker < Workers; ++worker) {
    threads.emplace_back([&go, &work, worker] {
      while (!go.load()) {
        std::this_thread::yield();
      }
      work(worker);
    });
  }
  go.store(true);
  for (std::thread& thread : threads) {
    thread.join();
  }
}

class ThreadsTest : public HarnessFixture {};

TEST_F(ThreadsTest, FailuresOnManyThreadsReachEveryFormatterWhole) {
  CapturedStream captured;
  harnessState().appendFormatter(std::make_shared<qor::harness::ConsoleOutputFormatter>(
      qor::harness::OutputLevel::PRINT_ALL, false, captured.stream()));
  const auto failures = failuresOf([] {
    onWorkers([](int worker) {
      for (int round = 0; round < RoundsPerWorker; ++round) {
        QOR_CHK(worker + round >= 0);
        QOR_CHK(worker + round < 0);
      }
    });
  });
  ASSERT_EQ(failures.size(), static_cast<std::size_t>(Workers * RoundsPerWorker));
  ASSERT_EQ(recorder->results.size(), 1U);
  EXPECT_EQ(recorder->results[0].status, TestStatus::FAILED);
  EXPECT_EQ(qor::runtime::programResult(), 1);
  // The console's lines of one failure are never split by another's.
  std::istringstream lines(captured.text());
  int checkLines = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Check failed: worker + round < 0") != std::string::npos) {
      std::string operand;
      std::getline(lines, operand);
      EXPECT_EQ(operand.rfind("    worker + round was ", 0), 0U) << operand;
      ++checkLines;
    }
  }
  EXPECT_EQ(checkLines, Workers * RoundsPerWorker);
}

TEST_F(ThreadsTest, WorkersFailWithTheirOwnContextInsideTheTestsSection) {
  const auto failures = failuresOf([] {
    QOR_SECTION("shared") {
      onWorkers([](int worker) {
        QOR_INFO("worker " + std::to_string(worker));
        for (int round = 0; round < RoundsPerWorker; ++round) {
          QOR_CAPTURE(round);
          QOR_CHK_RAISES(static_cast<void>(round), std::runtime_error);
        }
      });
    }
  });
  ASSERT_EQ(failures.size(), static_cast<std::size_t>(Workers * RoundsPerWorker));
  // Each worker's failures carry its own context, in its own order, and the test's section.
  std::map<std::string, std::vector<std::string>> roundsByWorker;
  for (const qor::harness::Failure& failure : failures) {
    EXPECT_EQ(failure.sections, std::vector<std::string>{"shared"});
    ASSERT_EQ(failure.messages.size(), 2U) << joinedLines(failure);
    roundsByWorker[failure.messages[0]].push_back(failure.messages[1]);
  }
  ASSERT_EQ(roundsByWorker.size(), static_cast<std::size_t>(Workers));
  for (int worker = 0; worker < Workers; ++worker) {
    const auto& rounds = roundsByWorker["worker " + std::to_string(worker)];
    ASSERT_EQ(rounds.size(), static_cast<std::size_t>(RoundsPerWorker));
    for (int round = 0; round < RoundsPerWorker; ++round) {
      EXPECT_EQ(rounds[static_cast<std::size_t>(round)], "round is " + std::to_string(round));
    }
  }
}

TEST_F(ThreadsTest, RequireOnAWorkerReportsAndTheWorkerGoesOn) {
  std::atomic<int> wentOn{0};
  const auto failures = failuresOf([&wentOn] {
    onWorkers([&wentOn](int worker) {
      QOR_REQUIRE(worker < 0);
      ++wentOn;
    });
  });
  EXPECT_EQ(failures.size(), static_cast<std::size_t>(Workers));
  EXPECT_EQ(wentOn.load(), Workers);
  EXPECT_EQ(recorder->results.at(0).status, TestStatus::FAILED);
}

TEST_F(ThreadsTest, AFailureOutsideAnyTestGoesToStandardErrorAndFailsTheProgram) {
  addRecorder();
  ::testing::internal::CaptureStderr();
  const int value = 3;
  QOR_CHK(value == 4);
  const int checkLine = __LINE__ - 1;
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            qor::harness::testing_support::checkMessage(__FILE__, checkLine, 16, "value == 4") +
                "\nvalue was 3\n");
  EXPECT_TRUE(recorder->failures.empty());
  EXPECT_EQ(qor::runtime::programResult(), 1);
}

}  // namespace
