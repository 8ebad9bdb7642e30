// Child runs with settings, and the scratch folders the file-writing settings write into.
#include "settings_run.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/radar_lock_test_names.hpp"

namespace qor::e2e {

// Starts test programs as child processes and reads back what they leave: listed names, files,
// noted process ids and whether a process has ended. listedTests goes through runWith, which adds
// a default setting to its own copy of the environment and passes the rest on to runChild.
// notedPids reads its file through readFile, and the ids it returns can be handed to processEnds.
// A scratch folder has to be made before the run that writes into it, because making it again
// removes its content.
qor::testing::ChildOutcome runWith(const char* program, Environment env,
                                   std::vector<std::string> args) {
  // The programs on harness_main end with a closing summary, which these cases are not about:
  // it is left out unless a case sets it.
  if (std::none_of(env.begin(), env.end(),
                   [](const auto& setting) { return setting.first == "QORTEST_SUMMARY"; })) {
    env.emplace_back("QORTEST_SUMMARY", "off");
  }
  return qor::testing::runChild(
      {.program = program, .args = std::move(args), .env = std::move(env)});
}

std::vector<std::string> listedTests(Environment env, std::vector<std::string> args) {
  env.emplace_back("QORTEST_LIST", "");
  // Standard output alone is used: a run that prints nothing gives an empty list, whatever its
  // exit status.
  const qor::testing::ChildOutcome outcome = runWith(RealProgram, env, std::move(args));
  std::vector<std::string> names;
  std::istringstream lines(outcome.out);
  for (std::string line; std::getline(lines, line);) {
    names.push_back(line);
  }
  return names;
}

std::vector<std::string> allTestsInSourceOrder() {
  std::vector<std::string> names;
  for (const std::string_view name : qor::testing::RadarLockTestNames) {
    names.push_back("radar_lock::" + std::string(name));
  }
  return names;
}

// GoogleTest has no current test outside a running one, so this, and scratchFolder's default
// argument, may be used only while a test runs.
std::string currentTestName() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string scratchFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(QOR_E2E_SCRATCH_DIR) / name;
  // The suite is not part of the default name, so cases of the same name share a folder and must
  // not run at the same time.
  std::filesystem::remove_all(folder);
  // The name of a parameterized case holds a slash, as in "Test/Param", so parent folders may have
  // to be made too.
  std::filesystem::create_directories(folder);
  return folder.string();
}

// Follows symlinks, so a link whose target is missing counts as not existing.
bool pathExists(const std::string& path) { return std::filesystem::exists(path); }

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no fixed order; sorting lets callers compare with a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<pid_t> notedPids(const std::string& path) {
  std::istringstream lines(readFile(path));
  std::vector<pid_t> pids;
  // Stops at the first text that is not a number; a missing file reads as empty and gives no ids.
  for (int pid = 0; lines >> pid;) {
    pids.push_back(pid);
  }
  return pids;
}

bool processEnds(pid_t pid) {
  // A pidfd becomes readable when its process ends, and this also works for a process that is not
  // a child of the caller, where waitpid would fail.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    // ESRCH means that the process is already gone. Any other error says nothing about it and
    // counts as not ended.
    return errno == ESRCH;
  }
  pollfd watch{fd, POLLIN, 0};
  int ready = 0;
  do {
    // The bound is 60 seconds in milliseconds; a wait cut short by a signal starts again with the
    // full time.
    ready = ::poll(&watch, 1, 60'000);
  } while (ready < 0 && errno == EINTR);
  ::close(fd);
  // One ready descriptor means the process ended; 0 is the time-out and gives false.
  return ready == 1;
}

}  // namespace qor::e2e
