// posix_spawn with stdout and stderr on pipes, read together with poll so that neither pipe
// can fill up and stall the child.
#include "tests/runtime/child_process.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

// Runs one child process at a time and blocks until it has ended. runChild makes two pipes with
// makePipe, spawns the program with their writing ends as its stdout and stderr, then closes its
// own copies of those ends. drain takes over the reading ends and returns once both have reached
// end of file. Only then is the child reaped, so its status is collected after its output.
extern char** environ;

namespace qor::runtime::testing {

namespace {

std::array<int, 2> makePipe() {
  std::array<int, 2> ends{};
  if (pipe(ends.data()) != 0) {
    throw std::runtime_error("pipe failed");
  }
  return ends;
}

// Reads both pipes to their end; closes them.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  // poll ignores an entry whose descriptor is negative, so -1 marks both a pipe that was never
  // passed in and one already closed.
  std::array<pollfd, 2> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&out, &err};
  int open = 0;
  for (const pollfd& p : fds) {
    open += p.fd >= 0 ? 1 : 0;
  }
  char buffer[4096];
  while (open > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      // A hangup or error also sets revents, so read is tried for those too; it then returns 0 and
      // the entry is retired below.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ChildResult runChild(const std::vector<std::string>& argv, ChildOptions options) {
  const std::array<int, 2> outPipe = makePipe();
  const std::array<int, 2> errPipe = makePipe();
  // Closed before the spawn, so the child does not inherit a reader of its own stdout.
  if (options.stdoutWithoutReader) {
    close(outPipe[0]);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  if (!options.stdoutWithoutReader) {
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  }
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Ignored and blocked signals survive exec; resetting both keeps the test runner's own settings
  // from changing how the child dies.
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While the parent holds a writing end, drain would wait for an end of file that cannot come.
  close(outPipe[1]);
  close(errPipe[1]);

  ChildResult result;
  drain(options.stdoutWithoutReader ? -1 : outPipe[0], errPipe[0], result.out, result.err);
  // Checked after drain, which has closed the reading ends by then.
  if (spawned != 0) {
    throw std::runtime_error("posix_spawn failed for " + argv[0]);
  }
  while (waitpid(pid, &result.status, 0) < 0) {
    if (errno != EINTR) {
      throw std::runtime_error("waitpid failed");
    }
  }
  return result;
}

}  // namespace qor::runtime::testing
