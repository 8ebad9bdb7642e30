// Runs a program as a child process and collects what it wrote and how it ended, for tests of
// whole-process behaviour (exit status, death by signal, exact stderr).
#pragma once

#include <string>
#include <vector>

namespace qor::runtime::testing {

struct ChildResult {
  std::string out;  // everything written to stdout
  std::string err;  // everything written to stderr
  int status = 0;   // as waitpid reports it
};

struct ChildOptions {
  // stdout is a pipe whose reading end is already closed: every write to it fails.
  bool stdoutWithoutReader = false;
};

// Starts argv[0] with the arguments, default signal dispositions and an empty signal mask, and
// waits for it to end.
ChildResult runChild(const std::vector<std::string>& argv, ChildOptions options = {});

}  // namespace qor::runtime::testing
