// Redirecting descriptor 1 with dup2; a failure throws, since the test cannot go on.
#include "stdout_redirect.hpp"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace qor::harness::testing_support {

StdoutRedirect::StdoutRedirect(int target) : saved_(::dup(STDOUT_FILENO)) {
  std::fflush(stdout);
  if (saved_ < 0 || ::dup2(target, STDOUT_FILENO) < 0) {
    throw std::runtime_error("cannot redirect stdout");
  }
}

StdoutRedirect::~StdoutRedirect() {
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
}

}  // namespace qor::harness::testing_support
