// The subreaper's part and the search for this process's children: the children files of its
// threads where the kernel keeps them, or else the parent field of every process in /proc.
#include "qor/harness/process/detail/adopted_processes.hpp"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qor::harness {

namespace {

// A file's first bytes; empty when it cannot be read.
std::string readSmallFile(const std::string& path) {
  std::string text;
  if (std::FILE* const file = std::fopen(path.c_str(), "re")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      text.append(buffer, got);
    }
    std::fclose(file);
  }
  return text;
}

// The names in a folder of /proc that are numbers.
std::vector<pid_t> numberedEntries(const char* folder) {
  std::vector<pid_t> numbers;
  if (DIR* const dir = ::opendir(folder)) {
    while (const dirent* const entry = ::readdir(dir)) {
      char* end = nullptr;
      const long number = std::strtol(entry->d_name, &end, 10);
      if (end != entry->d_name && *end == '\0' && number > 0) {
        numbers.push_back(static_cast<pid_t>(number));
      }
    }
    ::closedir(dir);
  }
  return numbers;
}

// The parent in /proc/<pid>/stat, "pid (name) state ppid ...", whose name may hold anything;
// -1 when the process is gone.
pid_t parentOf(pid_t pid) {
  const std::string stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 4 >= stat.size()) {
    return -1;
  }
  return static_cast<pid_t>(std::strtol(stat.c_str() + nameEnd + 4, nullptr, 10));
}

// This process's children, zombies among them.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  bool kept = false;
  for (const pid_t thread : numberedEntries("/proc/self/task")) {
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/children";
    if (::access(path.c_str(), R_OK) != 0) {
      continue;
    }
    kept = true;
    const std::string list = readSmallFile(path);
    const char* at = list.c_str();
    for (char* end = nullptr;; at = end) {
      const long pid = std::strtol(at, &end, 10);
      if (end == at) {
        break;
      }
      found.push_back(static_cast<pid_t>(pid));
    }
  }
  if (!kept) {
    // A kernel that keeps no children files: every process's parent, one at a time.
    const pid_t self = ::getpid();
    for (const pid_t pid : numberedEntries("/proc")) {
      if (parentOf(pid) == self) {
        found.push_back(pid);
      }
    }
  }
  return found;
}

}  // namespace

AdoptedProcesses::AdoptedProcesses() {
#if defined(__linux__) && defined(PR_SET_CHILD_SUBREAPER)
  ::prctl(PR_GET_CHILD_SUBREAPER, &previous_);
  reaper_ = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
#endif
  if (reaper_) {
    before_ = children();
  }
}

AdoptedProcesses::~AdoptedProcesses() {
#if defined(__linux__) && defined(PR_SET_CHILD_SUBREAPER)
  if (reaper_) {
    ::prctl(PR_SET_CHILD_SUBREAPER, previous_);
  }
#endif
}

bool AdoptedProcesses::isBefore(pid_t pid) const noexcept {
  return std::find(before_.begin(), before_.end(), pid) != before_.end();
}

void AdoptedProcesses::reapEnded(const std::vector<pid_t>& own) const noexcept {
  if (!reaper_) {
    return;
  }
  for (;;) {
    // A look at the next ended child, which stays a zombie until it is known to be adopted.
    siginfo_t ended{};
    if (::waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == 0 ||
        isBefore(ended.si_pid) || std::find(own.begin(), own.end(), ended.si_pid) != own.end()) {
      return;
    }
    int status = 0;
    ::waitpid(ended.si_pid, &status, WNOHANG);
  }
}

void AdoptedProcesses::endAll() noexcept {
  if (!reaper_) {
    return;
  }
  try {
    for (;;) {
      std::vector<pid_t> adopted = children();
      std::erase_if(adopted, [this](pid_t pid) {
        return isBefore(pid) ||
               std::find(untouchable_.begin(), untouchable_.end(), pid) != untouchable_.end();
      });
      if (adopted.empty()) {
        return;
      }
      for (const pid_t pid : adopted) {
        // A child stays this process's, its pid its own, until it is reaped here.
        if (::kill(pid, SIGKILL) != 0 && errno == EPERM) {
          untouchable_.push_back(pid);
          continue;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }
    }
  } catch (...) {
    // Out of memory while listing: what is left outlives the run, as without /proc.
  }
}

}  // namespace qor::harness
