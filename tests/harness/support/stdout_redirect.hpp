// Points standard output at another descriptor for the length of a scope, for tests of terminal
// detection; flushed on the way in and out, and restored on exit.
#pragma once

namespace qor::harness::testing_support {

// While alive, descriptor 1 refers to what `target` refers to.
class StdoutRedirect {
 public:
  explicit StdoutRedirect(int target);
  StdoutRedirect(const StdoutRedirect&) = delete;
  StdoutRedirect& operator=(const StdoutRedirect&) = delete;
  ~StdoutRedirect();

 private:
  int saved_;
};

}  // namespace qor::harness::testing_support
