// The events of a test's process as frames: the record's length (four bytes, as they lie in
// memory), then the record, which starts with its kind's tag (a failure's own record starts with
// FailureTag). A frame is written in one write, and read back once it is whole.
#include "qor/harness/process/detail/event_channel.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "qor/runtime/checked_write.hpp"

namespace qor::harness {

namespace {

using FrameLength = std::uint32_t;

bool knownKind(std::uint8_t tag) noexcept {
  switch (static_cast<EventKind>(tag)) {
    case EventKind::Started:
    case EventKind::Failure:
    case EventKind::Ended:
    case EventKind::Done:
    case EventKind::Leaving:
    case EventKind::Outside:
      return true;
  }
  return false;
}

}  // namespace

EventWriter::EventWriter(int fd) noexcept
    : fd_(movedHighDescriptor(fd)), identity_(identityOf(fd_)) {}

bool EventWriter::sendStarted() const noexcept { return send(EventKind::Started, {}); }

bool EventWriter::sendDone(bool leaving) const noexcept {
  return send(leaving ? EventKind::Leaving : EventKind::Done, {});
}

bool EventWriter::send(EventKind kind, std::string_view record) const noexcept {
  if (!stillNames(fd_, identity_)) {
    return false;
  }
  // A failure's record starts with its own tag; every other record gets its kind's.
  const bool tagged = kind != EventKind::Failure;
  const auto length = static_cast<FrameLength>(record.size() + (tagged ? 1 : 0));
  std::string frame(sizeof length, '\0');
  std::memcpy(frame.data(), &length, sizeof length);
  if (tagged) {
    frame += static_cast<char>(kind);
  }
  frame += record;
  return runtime::writeAll(fd_, frame);
}

void EventWriter::failureOccurred(const Failure& failure) {
  if (verdict_ != nullptr) {
    verdict_->failures.fetch_add(1);
  }
  const std::string record = failureRecord(failure);
  if (!send(EventKind::Failure, record)) {
    // The parent counts it lost and shows the test's output, this text among it.
    runtime::writeAll(STDERR_FILENO, failureText(failure));
  }
}

bool EventWriter::failureOutsideTests(const Failure& failure) const {
  return send(EventKind::Outside, failureRecord(failure));
}

void EventWriter::testEnded(const TestResult& testResult) {
  if (verdict_ != nullptr) {
    const std::string& reason = testResult.skipReason;
    std::size_t length = std::min(reason.size(), SharedVerdict::SkipReasonBytes);
    // A reason cut short is cut at a character's first byte, so that it stays UTF-8.
    while (length > 0 && length < reason.size() &&
           (static_cast<unsigned char>(reason[length]) & 0xC0U) == 0x80U) {
      --length;
    }
    std::memcpy(verdict_->skipReason, reason.data(), length);
    verdict_->skipReasonLength.store(static_cast<std::uint32_t>(length));
    verdict_->checks.store(testResult.checks);
    verdict_->ended.store(static_cast<std::uint8_t>(1 + static_cast<int>(testResult.status)));
  }
  RecordWriter out;
  out.byte(static_cast<std::uint8_t>(testResult.status));
  out.text(testResult.skipReason);
  out.number(static_cast<std::int64_t>(testResult.checks));
  send(EventKind::Ended, out.bytes());
}

void EventReader::append(std::string_view bytes) {
  // What was read goes once it is at least half of what is kept: each byte moves at most once.
  if (start_ > 0 && start_ >= bytes_.size() - start_) {
    bytes_.erase(0, start_);
    start_ = 0;
  }
  bytes_.append(bytes);
}

std::optional<Event> EventReader::next() {
  for (;;) {
    const std::string_view left = std::string_view(bytes_).substr(start_);
    FrameLength length = 0;
    if (left.size() < sizeof length) {
      return std::nullopt;
    }
    std::memcpy(&length, left.data(), sizeof length);
    if (left.size() - sizeof length < length) {
      return std::nullopt;
    }
    start_ += sizeof length + length;
    const std::string_view frame = left.substr(sizeof length, length);
    if (frame.empty() || !knownKind(static_cast<std::uint8_t>(frame.front()))) {
      continue;
    }
    const auto kind = static_cast<EventKind>(frame.front());
    return Event{kind, kind == EventKind::Failure ? frame : frame.substr(1)};
  }
}

std::optional<TestEnd> readTestEnd(std::string_view record) {
  RecordReader in(record);
  const std::uint8_t status = in.byte();
  TestEnd end;
  end.skipReason = in.text();
  end.checks = static_cast<std::uint64_t>(in.number());
  if (!in.ok() || !in.atEnd() || status > static_cast<std::uint8_t>(TestStatus::SKIPPED)) {
    return std::nullopt;
  }
  end.status = static_cast<TestStatus>(status);
  return end;
}

}  // namespace qor::harness
