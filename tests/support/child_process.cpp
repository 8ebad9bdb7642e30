// Starts a child with fork/exec, feeds it nothing, and drains its standard output and standard
// error in one poll loop, so neither pipe can fill up and stall the child.
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "tests/support/descriptors.hpp"
#include "tests/support/unique_fd.hpp"

namespace qor::testing {
namespace {

[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

DescriptorPair openStdout(StdoutKind kind) {
  if (kind == StdoutKind::Terminal) {
    return openTerminal();
  }
  if (kind == StdoutKind::Closed) {
    return {};
  }
  if (kind == StdoutKind::DevNull || kind == StdoutKind::DevFull) {
    DescriptorPair device;
    device.writeEnd.reset(
        ::open(kind == StdoutKind::DevNull ? "/dev/null" : "/dev/full", O_WRONLY | O_CLOEXEC));
    if (!device.writeEnd.isOpen()) {
      throwErrno("open output device");
    }
    return device;
  }
  DescriptorPair pipe = openPipe();
  if (kind == StdoutKind::PipeWithoutReader) {
    pipe.readEnd.reset();  // before the fork, so that no process holds a reading end
  }
  return pipe;
}

bool hasPrefix(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The variables through which a test runner speaks to the program it runs, and the common colour
// convention that the harness honours.
bool isRunnerConvention(std::string_view text) {
  for (const std::string_view name :
       {"XML_OUTPUT_FILE=", "TEST_TOTAL_SHARDS=", "TEST_SHARD_INDEX=", "TEST_SHARD_STATUS_FILE=",
        "TEST_PREMATURE_EXIT_FILE=", "NO_COLOR="}) {
    if (hasPrefix(text, name)) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> childEnvironment(const ChildLaunch& launch, int readyFd) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!hasPrefix(text, "QORTEST_") && !isRunnerConvention(text) &&
        !hasPrefix(text, std::string(ReadyFdVariable) + "=")) {
      env.emplace_back(text);
    }
  }
  for (const auto& [name, value] : launch.env) {
    env.push_back(name + "=" + value);
  }
  if (readyFd >= 0) {
    env.push_back(std::string(ReadyFdVariable) + "=" + std::to_string(readyFd));
  }
  return env;
}

std::vector<char*> nullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// An ignored signal and the blocked set would survive exec and change how the child can end, so
// the child starts from defaults whatever this process set. Async-signal-safe.
void defaultSignals() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    ::sigaction(sig, &byDefault, nullptr);  // refused for SIGKILL and SIGSTOP, which need nothing
  }
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void becomeChild(int devNull, int outFd, int errFd, int readyFd, char** argv,
                              char** envp, const char* directory) {
  defaultSignals();
  if (directory != nullptr && ::chdir(directory) != 0) {
    ::_exit(126);
  }
  const bool outputPlaced =
      outFd < 0 ? ::close(STDOUT_FILENO) == 0 || errno == EBADF : ::dup2(outFd, STDOUT_FILENO) >= 0;
  if (::dup2(devNull, STDIN_FILENO) < 0 || !outputPlaced || ::dup2(errFd, STDERR_FILENO) < 0) {
    ::_exit(126);
  }
  if (readyFd >= 0 && ::fcntl(readyFd, F_SETFD, 0) != 0) {
    ::_exit(126);
  }
  ::execve(argv[0], argv, envp);
  constexpr std::string_view Message = "child runner: execve failed\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, Message.data(), Message.size());
  ::_exit(127);
}

// One descriptor that the parent drains; a terminal's controlling side reports EIO once the
// child is gone.
struct Source {
  UniqueFd fd;
  std::string* sink;  // null for the ready channel
};

// Reads what is there; false once the source needs no more watching.
bool drain(Source& source, pid_t child, int interruptSignal) {
  std::array<char, 4096> buffer{};
  const ssize_t count = ::read(source.fd.get(), buffer.data(), buffer.size());
  if (count > 0 && source.sink != nullptr) {
    source.sink->append(buffer.data(), static_cast<std::size_t>(count));
    return true;
  }
  if (count > 0) {
    // The ready channel: its one byte says the child waits for the interrupt.
    if (::kill(child, interruptSignal) != 0) {
      throwErrno("kill");
    }
    return false;
  }
  if (count == 0 || errno == EIO) {
    return false;
  }
  if (errno == EINTR || errno == EAGAIN) {
    return true;
  }
  throwErrno("read");
}

void collect(std::array<Source, 3>& sources, pid_t child, int interruptSignal) {
  for (;;) {
    std::array<pollfd, 3> polls{};
    bool anyOpen = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      polls[i] = {sources[i].fd.get(), POLLIN, 0};
      anyOpen = anyOpen || sources[i].fd.isOpen();
    }
    if (!anyOpen) {
      return;
    }
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      throwErrno("poll");
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if ((polls[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
          !drain(sources[i], child, interruptSignal)) {
        sources[i].fd.reset();
      }
    }
  }
}

int awaitChild(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      throwErrno("waitpid");
    }
  }
  return status;
}

}  // namespace

std::string describeEnd(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
  }
  if (WIFSIGNALED(waitStatus)) {
    const char* name = ::sigabbrev_np(WTERMSIG(waitStatus));
    return name != nullptr ? std::string("killed by SIG") + name
                           : "killed by signal " + std::to_string(WTERMSIG(waitStatus));
  }
  return "unexpected wait status " + std::to_string(waitStatus);
}

ChildOutcome runChild(const ChildLaunch& launch) {
  const UniqueFd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!devNull.isOpen()) {
    throwErrno("open /dev/null");
  }
  DescriptorPair out = openStdout(launch.stdoutKind);
  DescriptorPair err = openPipe();
  DescriptorPair ready = launch.interruptWhenReady ? openPipe() : DescriptorPair{};

  std::vector<std::string> argvTexts{launch.program};
  argvTexts.insert(argvTexts.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> envTexts = childEnvironment(launch, ready.writeEnd.get());
  std::vector<char*> argv = nullTerminated(argvTexts);
  std::vector<char*> envp = nullTerminated(envTexts);

  const pid_t child = ::fork();
  if (child < 0) {
    throwErrno("fork");
  }
  if (child == 0) {
    becomeChild(devNull.get(), out.writeEnd.get(), err.writeEnd.get(), ready.writeEnd.get(),
                argv.data(), envp.data(),
                launch.workingDirectory.empty() ? nullptr : launch.workingDirectory.c_str());
  }
  // Only the child may hold the write ends, or the reads below would never see their end.
  out.writeEnd.reset();
  err.writeEnd.reset();
  ready.writeEnd.reset();

  ChildOutcome outcome;
  std::array<Source, 3> sources{Source{std::move(out.readEnd), &outcome.out},
                                Source{std::move(err.readEnd), &outcome.err},
                                Source{std::move(ready.readEnd), nullptr}};
  try {
    collect(sources, child, launch.interruptSignal);
  } catch (...) {
    ::kill(child, SIGKILL);
    awaitChild(child);
    throw;
  }
  outcome.waitStatus = awaitChild(child);
  return outcome;
}

}  // namespace qor::testing
