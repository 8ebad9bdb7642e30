// The differential test's program: a fixed pool of suites and tests whose behaviour is read at
// run time from a plan, a file named by QORDIFF_PLAN, so that one build serves every drawn
// program. Each line of the plan is a key (suite::test, or suite::test@section path) and the
// steps that place does, in order. The file is read at its first use in each process: workers
// and fresh processes are forked, so every process reads the same plan.
//
// A process that a step leaves running writes its pid to a file in the folder QORDIFF_PIDS
// (left-<pid> for one the test started, death-<pid> for a death check's child), so that the
// driver can tell whether it survived the run.
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "qor/harness/test.hpp"

namespace {

using Steps = std::vector<std::string>;

std::map<std::string, Steps> readPlan() {
  std::map<std::string, Steps> plan;
  const char* const path = std::getenv("QORDIFF_PLAN");
  if (path == nullptr) {
    return plan;
  }
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // A key may hold spaces (a section path): a tab ends it.
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      continue;
    }
    std::istringstream steps(line.substr(tab + 1));
    Steps& list = plan[line.substr(0, tab)];
    for (std::string step; steps >> step;) {
      list.push_back(step);
    }
  }
  return plan;
}

const Steps& stepsOf(const std::string& key) {
  static const std::map<std::string, Steps> plan = readPlan();
  static const Steps none;
  const auto found = plan.find(key);
  return found == plan.end() ? none : found->second;
}

const int plannedAnswer = 42;

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Writes about `bytes` bytes of numbered lines, a few kilobytes at a time, so that the test's
// own memory stays small however much it writes.
void flood(int fd, long bytes) {
  std::string text;
  for (long line = 0, written = 0; written < bytes; ++line) {
    const std::string one = "planned output line " + std::to_string(line) + "\n";
    text += one;
    written += static_cast<long>(one.size());
    if (text.size() >= 4096 || written >= bytes) {
      writeAll(fd, text);
      text.clear();
    }
  }
}

void closeDescriptorsFrom3() {
  for (int fd = 3, end = static_cast<int>(sysconf(_SC_OPEN_MAX)); fd < end; ++fd) {
    close(fd);
  }
}

void notePid(const char* kind, pid_t pid) {
  const char* const folder = std::getenv("QORDIFF_PIDS");
  if (folder == nullptr) {
    return;
  }
  const std::string path = std::string(folder) + "/" + kind + "-" + std::to_string(pid);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    close(fd);
  }
}

// A process left running: no descriptor of the run kept, so that it holds no pipe open; it waits
// until it is killed.
[[noreturn]] void stayForever() {
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  closeDescriptorsFrom3();
  for (;;) {
    pause();
  }
}

// Leaves a process running. "plain" stays in the test's process group, "setpgid" leads a group
// of its own, "setsid" a session of its own, forked twice so that no process of the run is its
// parent.
void leaveProcess(std::string_view how) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (how == "setpgid") {
      setpgid(0, 0);
    } else if (how == "setsid") {
      setsid();
      const pid_t grandchild = fork();
      if (grandchild != 0) {
        notePid("left", grandchild);
        _exit(0);
      }
    }
    stayForever();
  }
  if (how == "setsid") {
    int status = 0;
    waitpid(pid, &status, 0);
  } else {
    notePid("left", pid);
  }
}

void hangForever() {
  for (;;) {
    pause();
  }
}

[[noreturn]] void spinForever() {
  volatile unsigned long turns = 0;
  for (;;) {
    turns = turns + 1;
  }
}

// Blocks every signal and returns once the time limit's signal waits: past the limit.
void returnLate() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (sigset_t pending; sigpending(&pending) == 0 && sigismember(&pending, SIGALRM) == 0;) {
  }
}

void hangInDeathCheck() {
  notePid("death", getpid());
  hangForever();
}

// A failure that comes after its test returned: from a detached thread, or from a forked process,
// let go at the next step of this process (or at its end) and waited for there, so that it lands
// at one known point.
struct LateFailures {
  sem_t release{};
  sem_t reported{};
  bool threadWaiting = false;
  int processPipe = -1;
  pid_t process = -1;

  LateFailures() {
    sem_init(&release, 0, 0);
    sem_init(&reported, 0, 0);
  }
  ~LateFailures() { letGo(); }
  LateFailures(const LateFailures&) = delete;
  LateFailures& operator=(const LateFailures&) = delete;

  void leaveThread() {
    threadWaiting = true;
    std::thread([this] {
      while (sem_wait(&release) != 0) {
      }
      QOR_CHK(plannedAnswer == 43);
      sem_post(&reported);
    }).detach();
  }

  void leaveProcess() {
    int ends[2];
    if (pipe(ends) != 0) {
      return;
    }
    process = fork();
    if (process == 0) {
      close(ends[1]);
      char byte = 0;
      while (read(ends[0], &byte, 1) < 0) {
      }
      QOR_CHK(plannedAnswer == 44);
      _exit(0);
    }
    close(ends[0]);
    processPipe = ends[1];
  }

  void letGo() {
    if (threadWaiting) {
      threadWaiting = false;
      sem_post(&release);
      while (sem_wait(&reported) != 0) {
      }
    }
    if (process > 0) {
      close(processPipe);
      int status = 0;
      waitpid(process, &status, 0);
      process = -1;
    }
  }
};

LateFailures lateFailures;

int readAllOfStdin() {
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(0, buffer, sizeof buffer)) > 0) {
  }
  return static_cast<int>(got);
}

int runsOf(const std::string& key) {
  static std::map<std::string, int> runs;
  return ++runs[key];
}

// Runs of every test that shares this state, in this process.
int sharedRuns = 0;

int signalNumber(std::string_view name) {
  static const std::map<std::string_view, int> numbers{
      {"SIGHUP", SIGHUP},   {"SIGINT", SIGINT},       {"SIGQUIT", SIGQUIT},
      {"SIGILL", SIGILL},   {"SIGTRAP", SIGTRAP},     {"SIGABRT", SIGABRT},
      {"SIGBUS", SIGBUS},   {"SIGFPE", SIGFPE},       {"SIGKILL", SIGKILL},
      {"SIGUSR1", SIGUSR1}, {"SIGSEGV", SIGSEGV},     {"SIGUSR2", SIGUSR2},
      {"SIGALRM", SIGALRM}, {"SIGTERM", SIGTERM},     {"SIGXCPU", SIGXCPU},
      {"SIGXFSZ", SIGXFSZ}, {"SIGSYS", SIGSYS},       {"SIGVTALRM", SIGVTALRM},
      {"SIGPROF", SIGPROF}, {"SIGSTKFLT", SIGSTKFLT}, {"SIGPWR", SIGPWR}};
  const auto found = numbers.find(name);
  if (found == numbers.end()) {
    throw std::invalid_argument("unknown signal in the plan");
  }
  return found->second;
}

long numberAfterColon(std::string_view step) {
  return std::strtol(std::string(step.substr(step.find(':') + 1)).c_str(), nullptr, 10);
}

void forkAndWait(bool fails) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (fails) {
      QOR_CHK(plannedAnswer == 45);
    } else {
      QOR_CHK(plannedAnswer == 42);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

void doStep(const std::string& key, std::string_view step) {
  const auto named = [&](std::string_view prefix) {
    return step.substr(0, prefix.size()) == prefix;
  };
  if (step == "pass") {
    QOR_CHK(plannedAnswer == 42);
  } else if (step == "fail") {
    QOR_CHK(plannedAnswer == 41);
  } else if (step == "require") {
    QOR_REQUIRE(plannedAnswer == 41);
  } else if (step == "throw") {
    throw std::runtime_error("planned exception");
  } else if (step == "skip") {
    QOR_SKIP("planned skip");
  } else if (named("fails:")) {
    for (long count = numberAfterColon(step); count > 0; --count) {
      QOR_CHK(plannedAnswer == 46);
    }
  } else if (named("print:")) {
    flood(1, numberAfterColon(step));
  } else if (named("eprint:")) {
    flood(2, numberAfterColon(step));
  } else if (step == "thread_fail") {
    std::thread([] { QOR_CHK(plannedAnswer == 47); }).join();
  } else if (step == "late_thread") {
    lateFailures.leaveThread();
  } else if (step == "fork_pass") {
    forkAndWait(false);
  } else if (step == "fork_fail") {
    forkAndWait(true);
  } else if (step == "late_fork") {
    lateFailures.leaveProcess();
  } else if (named("exit:")) {
    std::exit(static_cast<int>(numberAfterColon(step)));
  } else if (named("_exit:")) {
    _exit(static_cast<int>(numberAfterColon(step)));
  } else if (named("signal:")) {
    raise(signalNumber(step.substr(7)));
  } else if (step == "hang") {
    hangForever();
  } else if (step == "busy") {
    spinForever();
  } else if (step == "late_return") {
    returnLate();
  } else if (named("leave:")) {
    leaveProcess(step.substr(6));
  } else if (step == "close_fds") {
    closeDescriptorsFrom3();
  } else if (step == "close_std") {
    close(0);
    close(1);
    close(2);
  } else if (step == "redirect_std") {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  } else if (step == "chdir") {
    QOR_CHK(chdir("/") == 0);
  } else if (step == "setenv") {
    setenv("QORTEST_JOBS", "0", 1);
    setenv("QORTEST_OUTPUT_LVL", "PRINT_NONE", 1);
  } else if (step == "read_stdin") {
    readAllOfStdin();
  } else if (step == "state") {
    QOR_CHK(runsOf(key) == 1);
  } else if (step == "shared_state") {
    QOR_CHK(++sharedRuns == 1);
  } else if (step == "dies") {
    QOR_CHK_DIES(std::abort(), "");
  } else if (step == "exits") {
    QOR_CHK_EXITS(std::exit(3), 3, "");
  } else if (step == "dies_returns") {
    QOR_CHK_DIES((void)plannedAnswer, "");
  } else if (step == "dies_sigchld_ignored") {
    signal(SIGCHLD, SIG_IGN);
    QOR_CHK_EXITS(std::_Exit(3), 3, "");
    signal(SIGCHLD, SIG_DFL);
  } else if (step == "exits_closing_returns") {
    QOR_CHK_EXITS(closeDescriptorsFrom3(), 3, "");
  } else if (step == "dies_hangs") {
    QOR_CHK_DIES(hangInDeathCheck(), "");
  } else {
    throw std::invalid_argument("unknown step in the plan: " + std::string(step));
  }
}

void perform(const std::string& key) {
  lateFailures.letGo();
  for (const std::string& step : stepsOf(key)) {
    doStep(key, step);
  }
}

}  // namespace

// Three suites of six tests; the tags are fixed so that a drawn tag expression selects a known set,
// and the last test of each suite is hidden.
QOR_SUITE(alpha, "alpha") {}
QOR_TEST(alpha, "t0", "[fast]") { perform("alpha::t0"); }
QOR_TEST(alpha, "t1", "[slow]") { perform("alpha::t1"); }
QOR_TEST(alpha, "t2", "[fast][io]") { perform("alpha::t2"); }
QOR_TEST(alpha, "t3") { perform("alpha::t3"); }
QOR_TEST(alpha, "t4", "[io]") { perform("alpha::t4"); }
QOR_TEST(alpha, "t5", "[.later]") { perform("alpha::t5"); }

QOR_SUITE(beta, "beta") {}
QOR_TEST(beta, "t0", "[fast]") { perform("beta::t0"); }
QOR_TEST(beta, "t1", "[slow]") { perform("beta::t1"); }
QOR_TEST(beta, "t2", "[fast][io]") { perform("beta::t2"); }
QOR_TEST(beta, "t3") { perform("beta::t3"); }
QOR_TEST(beta, "t4", "[io]") { perform("beta::t4"); }
QOR_TEST(beta, "t5", "[.later]") { perform("beta::t5"); }

// Sections and a table: each place of the body has a key of its own.
QOR_SUITE(gamma, "gamma") {}
QOR_TEST(gamma, "t0", "[fast]") { perform("gamma::t0"); }
QOR_TEST(gamma, "sections", "[slow]") {
  perform("gamma::sections");
  QOR_SECTION("a") { perform("gamma::sections@a"); }
  QOR_SECTION("b") {
    perform("gamma::sections@b");
    QOR_SECTION("b1") { perform("gamma::sections@b / b1"); }
    QOR_SECTION("b2") { perform("gamma::sections@b / b2"); }
  }
}
QOR_TEST(gamma, "table", "[io]") {
  const int row = QOR_TABLE(1, 2, 3);
  perform("gamma::table@" + std::to_string(row));
}
QOR_TEST(gamma, "t3") { perform("gamma::t3"); }
