// The one formatter of traceback lines, shared by the std::string texts and the signal
// handler's fixed buffer. Signal-safe: it allocates nothing, takes no lock and calls no stdio;
// it costs only what the sink's append costs (FixedText's append is signal-safe).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "qor/runtime/frames.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::runtime {

// The procedure name starts at this column when the location is shorter.
inline constexpr std::size_t NameColumn = 25;
// The current-stack text shows at most this many lines: the innermost HeadFrames frames, one
// omission marker and the outermost TailFrames frames (96 + 1 + 31 = 128).
inline constexpr std::size_t TracebackSlots = 128;
inline constexpr std::size_t HeadFrames = 96;
inline constexpr std::size_t TailFrames = TracebackSlots - HeadFrames - 1;

inline constexpr std::string_view TracebackHeading = "Traceback (most recent call last)\n";
inline constexpr std::string_view NoTracebackLine = "No stack traceback available\n";
inline constexpr std::string_view ReraiseOpenLine = "[[reraised from:\n";
inline constexpr std::string_view ReraiseCloseLine = "]]\n";

// Where text goes: std::string, or FixedText in the signal handler.
template <class Sink>
concept TextSink = requires(Sink& sink, const char* chars, std::size_t count) {
  sink.append(chars, count);
};

// A text in a caller-owned buffer that never grows: appends past the capacity are cut off.
class FixedText {
 public:
  FixedText(char* data, std::size_t capacity) noexcept : data_(data), capacity_(capacity) {}
  void append(const char* chars, std::size_t count) noexcept {
    const std::size_t room = capacity_ - size_;
    const std::size_t taken = count < room ? count : room;
    std::memcpy(data_ + size_, chars, taken);
    size_ += taken;
  }
  std::string_view view() const noexcept { return {data_, size_}; }
  std::size_t size() const noexcept { return size_; }

 private:
  char* data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

template <TextSink Sink>
void appendText(Sink& out, std::string_view text) {
  out.append(text.data(), text.size());
}

template <TextSink Sink>
void appendDecimal(Sink& out, std::int64_t n) {
  char digits[qor::text::MaxIntTextLength];
  out.append(digits, static_cast<std::size_t>(qor::text::writeInt(digits, n) - digits));
}

// One line: the location (file, and "(line)" when line > 0), spaces up to NameColumn (at least
// one), the procedure name, "\n". A null name or file adds nothing.
template <TextSink Sink>
void appendTraceLine(Sink& out, const char* procname, std::int64_t line, const char* filename) {
  static constexpr char Spaces[NameColumn + 1] = "                         ";
  static_assert(sizeof Spaces == NameColumn + 1);
  std::size_t locationLength = 0;
  if (filename != nullptr) {
    locationLength = std::strlen(filename);
    out.append(filename, locationLength);
  }
  if (line > 0) {
    char location[qor::text::MaxIntTextLength + 2];  // "(" + digits + ")"
    location[0] = '(';
    char* const close = qor::text::writeInt(location + 1, line);
    *close = ')';
    const auto length = static_cast<std::size_t>(close + 1 - location);
    out.append(location, length);
    locationLength += length;
  }
  out.append(Spaces, locationLength < NameColumn ? NameColumn - locationLength : 1);
  if (procname != nullptr) {
    out.append(procname, std::strlen(procname));
  }
  out.append("\n", 1);
}

// The text of the frame stack that ends in innermost: the heading and at most TracebackSlots
// lines, outermost first; "No stack traceback available\n" for an empty stack. The slots live
// on this routine's stack and the walk does not recurse.
template <TextSink Sink>
void appendFrameStack(Sink& out, const Frame* innermost) {
  if (innermost == nullptr) {
    appendText(out, NoTracebackLine);
    return;
  }
  appendText(out, TracebackHeading);
  std::size_t total = 0;
  for (const Frame* f = innermost; f != nullptr; f = f->previous) {
    ++total;
  }
  const Frame* slots[TracebackSlots];  // a null slot stands for the omission marker
  std::size_t used = 0;
  std::size_t skipped = 0;
  const Frame* f = innermost;
  for (; f != nullptr && used < HeadFrames; f = f->previous) {
    slots[used++] = f;
  }
  if (total > TracebackSlots) {
    skipped = total - HeadFrames - TailFrames;
    for (std::size_t i = 0; i < skipped; ++i) {
      f = f->previous;
    }
    slots[used++] = nullptr;
  }
  for (; f != nullptr; f = f->previous) {
    slots[used++] = f;
  }
  while (used > 0) {
    const Frame* slot = slots[--used];
    if (slot == nullptr) {
      out.append("(", 1);
      appendDecimal(out, static_cast<std::int64_t>(skipped));
      appendText(out, std::string_view{" calls omitted) ...\n"});
    } else {
      appendTraceLine(out, slot->procname, slot->line, slot->filename);
    }
  }
}

}  // namespace qor::runtime
