// The progress line's text and its drawing: each draw and each erase is one write, flushed at
// once, since the line is only seen when it reaches the terminal.
#include "qor/harness/report/detail/progress_line.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>

#include "qor/harness/report/detail/terminal.hpp"
#include "qor/harness/report/detail/terminal_safe.hpp"
#include "qor/runtime/checked_write.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

constexpr std::size_t DefaultColumns = 80;
// Back to the line's start, and everything after the cursor to the line's end cleared.
constexpr std::string_view LineStart = "\r";
constexpr std::string_view EraseToEnd = "\x1b[K";
constexpr std::string_view EraseLine = "\r\x1b[K";

// The text's first `columns` characters; a UTF-8 sequence is one character and is never split.
std::string_view firstColumns(std::string_view text, std::size_t columns) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80 && characters++ == columns) {
      return text.substr(0, i);
    }
  }
  return text;
}

}  // namespace

std::string progressText(const ProgressCounts& counts, const std::vector<std::string>& running,
                         std::size_t width) {
  std::string text = "[";
  text::addInt(text, static_cast<std::int64_t>(counts.done));
  text += '/';
  text::addInt(text, static_cast<std::int64_t>(counts.total));
  text += " done, ";
  text::addInt(text, static_cast<std::int64_t>(counts.failed));
  text += " failed]";
  std::string escaped;
  for (std::size_t i = 0; i < running.size(); ++i) {
    text += i == 0 ? " running: " : ", ";
    text += terminalSafe(running[i], escaped);
  }
  text.resize(firstColumns(text, width).size());
  return text;
}

std::size_t terminalColumns(int descriptor) {
  winsize size{};
  if (::ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return DefaultColumns;
  }
  return size.ws_col;
}

ProgressLine::ProgressLine(std::FILE* stream, bool color, std::chrono::nanoseconds delay)
    : stream_(stream),
      descriptor_(::fileno(stream)),
      color_(color),
      delay_(delay),
      owner_(::getpid()) {}

bool ProgressLine::ours() const noexcept { return ::getpid() == owner_; }

void ProgressLine::runStarted(std::size_t total) {
  erase();
  inRun_ = true;
  started_ = MonotonicClock::now();
  counts_ = ProgressCounts{0, 0, total};
  running_.clear();
}

void ProgressLine::testEnded(bool failed) {
  ++counts_.done;
  counts_.failed += failed ? 1 : 0;
}

std::optional<MonotonicClock::time_point> ProgressLine::dueAt() const {
  if (!inRun_ || !shown_.empty()) {
    return std::nullopt;
  }
  return started_ + std::chrono::duration_cast<MonotonicClock::duration>(delay_);
}

void ProgressLine::draw() {
  if (!inRun_ || !ours() || MonotonicClock::now() - started_ < delay_) {
    return;
  }
  // The last column stays free: a line that fills the width moves some terminals' cursor on.
  const std::size_t columns = terminalColumns(descriptor_);
  std::string text = progressText(counts_, running_, columns > 1 ? columns - 1 : 1);
  if (text == shown_) {
    return;
  }
  std::string line(LineStart);
  if (color_) {
    // The counts bright, red once a test failed; the running tests plain.
    const std::size_t bracket = text.find(']');
    const std::size_t tag = bracket == std::string::npos ? text.size() : bracket + 1;
    line += ansiStyleCode(static_cast<std::int64_t>(Style::Bright));
    line += ansiStyleCode(static_cast<std::int64_t>(counts_.failed > 0 ? ForegroundColor::Red
                                                                       : ForegroundColor::Green));
    line.append(text, 0, tag);
    line += "\x1b[0m";
    line.append(text, tag);
  } else {
    line += text;
  }
  line += EraseToEnd;
  runtime::write(stream_, line);
  std::fflush(stream_);
  shown_ = std::move(text);
  onScreen_.store(true);
}

void ProgressLine::erase() {
  if (shown_.empty() || !ours()) {
    return;
  }
  shown_.clear();
  onScreen_.store(false);
  runtime::write(stream_, EraseLine);
  std::fflush(stream_);
}

void ProgressLine::eraseAtSignal() const noexcept {
  if (onScreen_.load() && ours()) {
    runtime::writeAll(descriptor_, EraseLine);
  }
}

void ProgressLine::runEnded() {
  erase();
  inRun_ = false;
  running_.clear();
}

}  // namespace qor::harness
