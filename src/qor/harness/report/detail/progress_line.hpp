// The progress line: on a terminal, one line that a run rewrites in place with the tests done of
// the total, the failures so far and what is running, "[12/40 done, 1 failed] running: a::b".
// It is drawn as "\r", the text and an erase to the end of the line, so that it never scrolls,
// and it is erased before any other line is written, which then takes its place; the next draw
// puts it back below. Only the process that made it draws: a process forked from it (a worker,
// a death check's child) writes nothing.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

struct ProgressCounts {
  std::size_t done = 0;
  std::size_t failed = 0;
  std::size_t total = 0;
};

// The line's text, cut to `width` columns (a character a column) so that it never wraps: the
// counts, then ": running: " and each running test as suite::test, their control characters
// escaped, separated by ", ". A test's name is as the report shows it.
std::string progressText(const ProgressCounts& counts, const std::vector<std::string>& running,
                         std::size_t width);

// The columns of the terminal on the descriptor, 80 when it does not say.
std::size_t terminalColumns(int descriptor);

class ProgressLine {
 public:
  // Draws on `stream` (a terminal) once a run has lasted `delay`; styled when `color`.
  ProgressLine(std::FILE* stream, bool color, std::chrono::nanoseconds delay);

  // A run of `total` tests starts now: no test done, none running.
  void runStarted(std::size_t total);
  void testEnded(bool failed);
  // The tests running now, each as suite::test.
  void running(std::vector<std::string> names) { running_ = std::move(names); }
  // Draws the line when the run has lasted the delay and its text changed since it was drawn.
  void draw();
  // Erases the line when it is shown.
  void erase();
  // The run ended: the line is erased and stays so until the next run starts.
  void runEnded();
  // When the line first becomes due, while a run goes on and it was not drawn yet.
  std::optional<MonotonicClock::time_point> dueAt() const;
  // From a fatal signal's handler, before its report: erases the line when this process shows
  // it, with one write(2). Async-signal-safe.
  void eraseAtSignal() const noexcept;

 private:
  bool ours() const noexcept;

  std::FILE* stream_;
  int descriptor_;
  bool color_;
  std::chrono::nanoseconds delay_;
  pid_t owner_;
  bool inRun_ = false;
  MonotonicClock::time_point started_{};
  ProgressCounts counts_;
  std::vector<std::string> running_;
  // The text on the terminal now; empty when the line is not shown.
  std::string shown_;
  // Whether it is shown, for a signal's handler.
  std::atomic<bool> onScreen_{false};
};

}  // namespace qor::harness
