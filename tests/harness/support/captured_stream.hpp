// A FILE* whose bytes a test reads back: what a formatter or a styling call wrote, byte for
// byte, without touching the process's standard output.
#pragma once

#include <cstdio>
#include <string>

namespace qor::harness::testing_support {

class CapturedStream {
 public:
  CapturedStream();
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  ~CapturedStream();

  std::FILE* stream() const noexcept { return stream_; }
  // Everything written so far (flushes first).
  std::string text();

 private:
  std::FILE* stream_;
};

}  // namespace qor::harness::testing_support
