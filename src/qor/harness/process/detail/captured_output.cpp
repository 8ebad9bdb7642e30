#include "qor/harness/process/detail/captured_output.hpp"

#include <algorithm>

#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

std::size_t sizeOf(std::uint64_t limit) noexcept {
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(limit, 2), std::uint64_t{1} << 40));
}

}  // namespace

CapturedOutput::CapturedOutput(std::uint64_t limit) noexcept
    : headLimit_(sizeOf(limit) - sizeOf(limit) / 2), tailLimit_(sizeOf(limit) / 2) {}

void CapturedOutput::append(std::string_view bytes) {
  const std::size_t toHead = std::min(bytes.size(), headLimit_ - head_.size());
  head_.append(bytes.substr(0, toHead));
  bytes.remove_prefix(toHead);
  if (bytes.empty()) {
    return;
  }
  // Only the last tailLimit_ bytes of this piece can stay; the ones before it are left out.
  if (bytes.size() > tailLimit_) {
    const std::size_t skipped = bytes.size() - tailLimit_;
    // What the ring held goes out whole, then the start of this piece.
    leftOut_ += tail_.size() + skipped;
    tail_.assign(bytes.substr(skipped));
    tailStart_ = 0;
    return;
  }
  for (const char byte : bytes) {
    if (tail_.size() < tailLimit_) {
      tail_ += byte;
    } else {
      tail_[tailStart_] = byte;
      tailStart_ = (tailStart_ + 1) % tailLimit_;
      ++leftOut_;
    }
  }
}

std::string CapturedOutput::text() const {
  std::string text = head_;
  if (leftOut_ > 0) {
    if (!text.empty() && text.back() != '\n') {
      text += '\n';
    }
    text += "[... ";
    text::addInt(text, static_cast<std::int64_t>(leftOut_));
    text += " bytes of output left out ...]\n";
  }
  text.append(tail_, tailStart_, std::string::npos);
  text.append(tail_, 0, tailStart_);
  return text;
}

CapturedFailures::CapturedFailures(std::uint64_t limit) noexcept
    : limit_(sizeOf(limit)), headLimit_(sizeOf(limit) - sizeOf(limit) / 2) {}

void CapturedFailures::append(std::string_view record) {
  ++count_;
  // The head takes records in order until one does not fit (the first always does); from then on
  // the tail takes them, and keeps the last one whatever its size.
  if (!headFull_ && (head_.empty() || headBytes_ + record.size() <= headLimit_)) {
    headBytes_ += record.size();
    head_.emplace_back(record);
    return;
  }
  // The tail may fill what the head left of the limit: all of them stay while they fit it.
  headFull_ = true;
  tail_.emplace_back(record);
  tailBytes_ += record.size();
  while (tail_.size() > 1 && tailBytes_ + headBytes_ > limit_) {
    tailBytes_ -= tail_.front().size();
    tail_.pop_front();
    ++leftOut_;
  }
}

}  // namespace qor::harness
