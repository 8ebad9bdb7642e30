// The alternate signal stack that registerSignalHandler leaves on its thread: the program's own
// when it is large enough, ours otherwise; and the signals a report handler holds off. Each case
// registers on a fresh thread, since a thread's alternate stack is its own, and restores the
// dispositions the test process had.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "qor/runtime/signals.hpp"

namespace qor::runtime {
namespace {

constexpr std::size_t OursSize = 64 * 1024;

struct StackCase {
  const char* name;
  std::size_t ownSize;  // 0: the thread has no alternate stack of its own
  bool ownKept;
};

// Restores the dispositions the test process had.
class SavedDispositions : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < Handled.size(); ++i) {
      sigaction(Handled[i], nullptr, &saved_[i]);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < Handled.size(); ++i) {
      sigaction(Handled[i], &saved_[i], nullptr);
    }
  }

 private:
  static constexpr std::array<int, 7> Handled = {SIGINT, SIGSEGV, SIGABRT, SIGFPE,
                                                 SIGILL, SIGPIPE, SIGALRM};
  std::array<struct sigaction, Handled.size()> saved_{};
};

class SignalStack : public SavedDispositions, public ::testing::WithParamInterface<StackCase> {};

void disableAlternateStack() {
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
}

// Runs registration on a fresh thread that starts without an alternate stack (a sanitizer's
// runtime gives every thread one of its own, of a size set by the machine's signal frame), and
// leaves none behind on it.
template <class Registration>
void onFreshThread(Registration registration) {
  std::thread([&] {
    disableAlternateStack();
    registration();
    disableAlternateStack();
  }).join();
}

TEST_P(SignalStack, KeepsALargeEnoughStackOfTheProgramAndReplacesOthers) {
  const StackCase c = GetParam();
  std::vector<char> own(c.ownSize);
  stack_t after{};
  onFreshThread([&] {
    if (c.ownSize > 0) {
      stack_t stack{};
      stack.ss_sp = own.data();
      stack.ss_size = own.size();
      ASSERT_EQ(sigaltstack(&stack, nullptr), 0);
    }
    registerSignalHandler();
    sigaltstack(nullptr, &after);
  });

  EXPECT_EQ(after.ss_flags & SS_DISABLE, 0);
  if (c.ownKept) {
    EXPECT_EQ(after.ss_sp, own.data());
    EXPECT_EQ(after.ss_size, c.ownSize);
  } else {
    EXPECT_NE(after.ss_sp, own.data());
    EXPECT_EQ(after.ss_size, OursSize);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalStack,
                         ::testing::Values(StackCase{"None", 0, false},
                                           StackCase{"TooSmall", 16 * 1024, false},
                                           StackCase{"ExactlyEnough", OursSize, true},
                                           StackCase{"Larger", 256 * 1024, true}),
                         [](const auto& info) { return std::string(info.param.name); });

using ReportHandlers = SavedDispositions;

void reportNothing(int /*sig*/) {}

// Two reports share one buffer: while one is written, every other signal waits, a timeout's
// included.
TEST_F(ReportHandlers, HoldOffEveryOtherSignalWhileTheyReport) {
  onFreshThread([] {
    registerSignalHandler();
    installReportHandler(SIGALRM, reportNothing);
  });
  for (const int reporting : {SIGINT, SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGALRM}) {
    struct sigaction now {};
    ASSERT_EQ(sigaction(reporting, nullptr, &now), 0);
    EXPECT_NE(now.sa_flags & SA_ONSTACK, 0) << reporting;
    for (const int other : {SIGINT, SIGSEGV, SIGABRT, SIGALRM, SIGTERM, SIGCHLD}) {
      EXPECT_EQ(sigismember(&now.sa_mask, other), 1) << reporting << " lets " << other << " in";
    }
  }
  struct sigaction timeout {};
  sigaction(SIGALRM, nullptr, &timeout);
  EXPECT_EQ(timeout.sa_handler, &reportNothing);
}

}  // namespace
}  // namespace qor::runtime
