// How the report names the death of a test's process: by the signal's name, every signal that
// has one (SIGUSR1 among them), by its number when it has none, or by the exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "qor/harness/run/detail/process_test_report.hpp"

namespace qor::harness {
namespace {

// The wait status of a child that ends by `signal`, or exits with `status` when `signal` is 0.
int waitStatusOfChild(int signal, int status) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (signal != 0) {
      ::signal(signal, SIG_DFL);
      sigset_t set;
      ::sigemptyset(&set);
      ::sigaddset(&set, signal);
      ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
      ::raise(signal);
    }
    ::_exit(status);
  }
  int waitStatus = 0;
  while (::waitpid(child, &waitStatus, 0) < 0) {
  }
  return waitStatus;
}

TEST(DeathOfTest, NamesHowTheTestsProcessEnded) {
  struct Case {
    int signal;
    int status;
    bool ended;
    std::string death;
  };
  const std::vector<Case> cases = {
      {SIGABRT, 0, false, "died: killed by SIGABRT"},
      {SIGKILL, 0, true, "died: killed by SIGKILL"},
      {SIGUSR1, 0, false, "died: killed by SIGUSR1"},
      {SIGPIPE, 0, false, "died: killed by SIGPIPE"},
      {SIGRTMIN + 1, 0, false, "died: killed by signal " + std::to_string(SIGRTMIN + 1)},
      {0, 3, true, "died: exit status 3"},
      {0, 0, false, "died: exit status 0"},
      {0, 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.death);
    TestRecord record(1024);
    record.processEnded = true;
    record.waitStatus = waitStatusOfChild(c.signal, c.status);
    EXPECT_EQ(deathOf(record, c.ended), c.death);
  }
}

// A process that stopped is ended by the parent: the signal that stopped it is what the report
// names, not the SIGKILL that ended it.
TEST(DeathOfTest, NamesTheSignalThatStoppedTheProcess) {
  for (const auto& [signal, death] :
       std::vector<std::pair<int, std::string>>{{SIGTTIN, "died: stopped by SIGTTIN"},
                                                {SIGTTOU, "died: stopped by SIGTTOU"},
                                                {SIGSTOP, "died: stopped by SIGSTOP"}}) {
    TestRecord record(1024);
    record.processEnded = true;
    record.waitStatus = waitStatusOfChild(SIGKILL, 0);
    record.stopSignal = signal;
    EXPECT_EQ(deathOf(record, false), death);
  }
}

}  // namespace
}  // namespace qor::harness
