// The events of a test's process, in the records' encoding: each failure's record, the end
// record (its tag, the status, the skip reason, the count of checks), and the done marker, a tag
// alone.
#include "qor/harness/process/detail/event_channel.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "qor/runtime/checked_write.hpp"

namespace qor::harness {

namespace {

constexpr std::uint8_t EndTag = 'E';
constexpr char DoneTag = 'D';

}  // namespace

EventWriter::EventWriter(int fd) noexcept
    : fd_(movedHighDescriptor(fd)), identity_(identityOf(fd_)) {}

bool EventWriter::sendDone() const noexcept { return send(std::string_view(&DoneTag, 1)); }

bool EventWriter::send(std::string_view bytes) const noexcept {
  return stillNames(fd_, identity_) && runtime::writeAll(fd_, bytes);
}

void EventWriter::failureOccurred(const Failure& failure) {
  if (verdict_ != nullptr) {
    verdict_->failures.fetch_add(1);
  }
  RecordWriter out;
  writeFailureRecord(out, failure);
  if (!send(out.bytes())) {
    // The parent counts it lost and shows the test's output, this text among it.
    runtime::writeAll(STDERR_FILENO, failureText(failure));
  }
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
  out.byte(EndTag);
  out.byte(static_cast<std::uint8_t>(testResult.status));
  out.text(testResult.skipReason);
  out.number(static_cast<std::int64_t>(testResult.checks));
  send(out.bytes());
}

ChildReport readChildReport(std::string_view bytes) {
  ChildReport report;
  RecordReader in(bytes);
  while (!in.atEnd() && in.ok()) {
    if (in.peek() == FailureTag) {
      std::unique_ptr<ReceivedFailure> failure = readFailureRecord(in);
      if (!failure) {
        break;
      }
      report.failures.push_back(std::move(failure));
      continue;
    }
    const std::uint8_t tag = in.byte();
    if (tag == EndTag) {
      const std::uint8_t status = in.byte();
      std::string skipReason = in.text();
      const auto checks = static_cast<std::uint64_t>(in.number());
      if (!in.ok() || status > static_cast<std::uint8_t>(TestStatus::SKIPPED)) {
        break;
      }
      report.ended = true;
      report.status = static_cast<TestStatus>(status);
      report.skipReason = std::move(skipReason);
      report.checks = checks;
    } else if (tag == static_cast<std::uint8_t>(DoneTag)) {
      report.done = true;
      break;
    } else {
      break;
    }
  }
  return report;
}

}  // namespace qor::harness
