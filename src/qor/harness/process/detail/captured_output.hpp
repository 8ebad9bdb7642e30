// What a test run in another process wrote to standard output and standard error, and the records
// of its failures, as the parent keeps them: at most a limit of bytes of each, the head and the
// tail, whatever the test prints or fails. A failed test shows its output; a flood shows its
// start, a line saying how much was left out, and its end; a flood of failures shows the first
// and the last, with a line saying how many were left out between them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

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

// The records of a test's failures: every one while they fit the limit of bytes, else the first
// ones that fit half of it, the last ones that fit what the first left, and a count of those
// between. The first and the last are kept whatever their size.
class CapturedFailures {
 public:
  explicit CapturedFailures(std::uint64_t limit) noexcept;

  void append(std::string_view record);
  // Every record appended, kept or not.
  std::uint64_t count() const noexcept { return count_; }
  std::uint64_t leftOut() const noexcept { return leftOut_; }
  // The records kept, in order: the head's, then (after the ones left out) the tail's.
  const std::vector<std::string>& head() const noexcept { return head_; }
  const std::deque<std::string>& tail() const noexcept { return tail_; }

 private:
  std::size_t limit_;
  std::size_t headLimit_;
  std::size_t headBytes_ = 0;
  std::size_t tailBytes_ = 0;
  bool headFull_ = false;
  std::vector<std::string> head_;
  std::deque<std::string> tail_;
  std::uint64_t count_ = 0;
  std::uint64_t leftOut_ = 0;
};

}  // namespace qor::harness
