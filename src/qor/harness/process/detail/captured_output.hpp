// What a test run in another process wrote to standard output and standard error, as the parent
// keeps it: at most a limit of bytes, the head and the tail of the output, whatever the test
// prints. A failed test shows it; a flood shows its start, a line saying how much was left out,
// and its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::harness {

class CapturedOutput {
 public:
  // Keeps at most `limit` bytes of the output (at least 2): half for the head, half for the
  // tail.
  explicit CapturedOutput(std::uint64_t limit) noexcept;

  void append(std::string_view bytes);
  bool empty() const noexcept { return head_.empty(); }
  // The bytes written when none were left out; else the head, the line
  // "[... <n> bytes of output left out ...]" on a line of its own, and the tail.
  std::string text() const;

 private:
  std::size_t headLimit_;
  std::size_t tailLimit_;
  std::string head_;
  // A ring of the last bytes once the head is full: `tailStart_` is its oldest byte.
  std::string tail_;
  std::size_t tailStart_ = 0;
  std::uint64_t leftOut_ = 0;
};

}  // namespace qor::harness
