// The events' encoding: a tag byte, then each field in order; numbers as they lie in memory (one
// machine, one build on both ends), texts as a length and the bytes. A failure's fields are
// named once, in failureFields, which the encoder and the decoder both walk.
#include "qor/harness/process/detail/event_channel.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>

#include "qor/runtime/checked_write.hpp"

namespace qor::harness {

namespace {

constexpr char FailureTag = 'F';
constexpr char EndTag = 'E';
constexpr char DoneTag = 'D';

// Writes the fields that failureFields names.
class Encoder {
 public:
  void byte(std::uint8_t value) { bytes_ += static_cast<char>(value); }
  void number(std::int64_t value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void text(std::string_view value) {
    number(static_cast<std::int64_t>(value.size()));
    bytes_ += value;
  }
  void flag(bool value) { byte(value ? 1 : 0); }
  void view(std::string_view value) { text(value); }
  // A text that may be null.
  void cString(const char* value) {
    flag(value != nullptr);
    text(value != nullptr ? value : "");
  }
  template <class Items, class Each>
  void list(const Items& items, Each each) {
    number(static_cast<std::int64_t>(items.size()));
    for (const auto& item : items) {
      each(item);
    }
  }
  template <class Value, class Each>
  void optional(const std::optional<Value>& value, Each each) {
    flag(value.has_value());
    if (value) {
      each(*value);
    }
  }
  const std::string& bytes() const noexcept { return bytes_; }

 private:
  std::string bytes_;
};

// Reads the fields that failureFields names back into a failure; the texts that its views and
// C strings point into are kept by `kept`, whose places never move.
class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : bytes_(bytes) {}
  void keepIn(std::deque<std::string>* kept) noexcept { kept_ = kept; }
  bool ok() const noexcept { return ok_; }
  bool atEnd() const noexcept { return bytes_.empty(); }
  std::uint8_t byte() {
    if (bytes_.empty()) {
      ok_ = false;
      return 0;
    }
    const auto value = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return value;
  }
  std::int64_t number() {
    std::int64_t value = 0;
    if (bytes_.size() < sizeof value) {
      ok_ = false;
      return 0;
    }
    std::memcpy(&value, bytes_.data(), sizeof value);
    bytes_.remove_prefix(sizeof value);
    return value;
  }
  std::string text() {
    const std::int64_t size = number();
    if (!ok_ || size < 0 || static_cast<std::uint64_t>(size) > bytes_.size()) {
      ok_ = false;
      return {};
    }
    std::string value(bytes_.substr(0, static_cast<std::size_t>(size)));
    bytes_.remove_prefix(static_cast<std::size_t>(size));
    return value;
  }
  void number(std::int64_t& value) { value = number(); }
  void text(std::string& value) { value = text(); }
  void flag(bool& value) { value = byte() == 1; }
  void view(std::string_view& value) { value = kept_->emplace_back(text()); }
  void cString(const char*& value) {
    const bool present = byte() == 1;
    const std::string& kept = kept_->emplace_back(text());
    value = present ? kept.c_str() : nullptr;
  }
  template <class Items, class Each>
  void list(Items& items, Each each) {
    for (std::size_t n = count(); n > 0 && ok_; --n) {
      each(items.emplace_back());
    }
  }
  template <class Value, class Each>
  void optional(std::optional<Value>& value, Each each) {
    if (byte() == 1) {
      each(value.emplace());
    }
  }

 private:
  std::size_t count() {
    const std::int64_t size = number();
    // No list is longer than the bytes left: a corrupt count stops the reading.
    if (!ok_ || size < 0 || static_cast<std::uint64_t>(size) > bytes_.size()) {
      ok_ = false;
      return 0;
    }
    return static_cast<std::size_t>(size);
  }

  std::string_view bytes_;
  std::deque<std::string>* kept_ = nullptr;
  bool ok_ = true;
};

// Every field of a failure, in the order of its record: the one list that both the encoder (over
// a const Failure) and the decoder (over one being filled) walk.
template <class Coder, class FailureType>
void failureFields(Coder& c, FailureType& failure) {
  c.list(failure.sections, [&](auto& section) { c.text(section); });
  c.list(failure.messages, [&](auto& message) { c.text(message); });
  c.optional(failure.check, [&](auto& check) {
    c.view(check.file);
    c.number(check.line);
    c.number(check.column);
    c.view(check.expression);
    c.list(check.operands, [&](auto& operand) {
      c.text(operand.text);
      c.text(operand.value);
    });
    c.text(check.wanted);
    c.flag(check.fatal);
  });
  c.optional(failure.exception, [&](auto& exception) {
    c.text(exception.typeName);
    c.text(exception.dynamicType);
    c.text(exception.message);
    c.flag(exception.foreign);
    c.list(exception.trace, [&](auto& entry) {
      c.cString(entry.procname);
      c.number(entry.line);
      c.cString(entry.filename);
    });
    c.text(exception.stackTrace);
  });
  c.text(failure.death);
  c.text(failure.output);
  c.flag(failure.endsRun);
}

void encodeFailure(Encoder& out, const Failure& failure) {
  out.byte(FailureTag);
  failureFields(out, failure);
}

// Null when the record was cut short.
std::unique_ptr<ReceivedFailure> decodeFailure(Decoder& in) {
  auto received = std::make_unique<ReceivedFailure>();
  in.keepIn(&received->texts);
  failureFields(in, received->failure);
  in.keepIn(nullptr);
  if (!in.ok()) {
    return nullptr;
  }
  return received;
}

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
  Encoder out;
  encodeFailure(out, failure);
  if (!send(out.bytes())) {
    // The parent counts it lost and shows the test's output, this text among it.
    runtime::writeAll(STDERR_FILENO, failureText(failure));
  }
}

void EventWriter::testEnded(const TestResult& testResult) {
  if (verdict_ != nullptr) {
    verdict_->ended.store(static_cast<std::uint8_t>(1 + static_cast<int>(testResult.status)));
  }
  Encoder out;
  out.byte(EndTag);
  out.byte(static_cast<std::uint8_t>(testResult.status));
  out.text(testResult.skipReason);
  out.number(static_cast<std::int64_t>(testResult.checks));
  send(out.bytes());
}

int movedHighDescriptor(int fd) noexcept {
  // Below 1024, where select() still reaches, and far above the numbers a program takes first.
  rlimit limit{};
  const rlim_t soft = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  const rlim_t floor = soft < 128 ? 3 : std::min<rlim_t>(soft, 1024) - 64;
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, static_cast<int>(floor));
  if (high < 0) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
  }
  ::close(fd);
  return high;
}

FileIdentity identityOf(int fd) noexcept {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) {
    return {};
  }
  return {status.st_dev, status.st_ino};
}

bool stillNames(int fd, FileIdentity identity) noexcept {
  return identity != FileIdentity{} && identityOf(fd) == identity;
}

std::string failureRecord(const Failure& failure) {
  Encoder out;
  encodeFailure(out, failure);
  return out.bytes();
}

std::unique_ptr<ReceivedFailure> readFailureRecord(std::string_view bytes) {
  Decoder in(bytes);
  if (in.byte() != static_cast<std::uint8_t>(FailureTag)) {
    return nullptr;
  }
  std::unique_ptr<ReceivedFailure> failure = decodeFailure(in);
  if (!in.atEnd()) {
    return nullptr;
  }
  return failure;
}

ChildReport readChildReport(std::string_view bytes) {
  ChildReport report;
  Decoder in(bytes);
  while (!in.atEnd() && in.ok()) {
    const std::uint8_t tag = in.byte();
    if (tag == static_cast<std::uint8_t>(FailureTag)) {
      std::unique_ptr<ReceivedFailure> failure = decodeFailure(in);
      if (!failure) {
        break;
      }
      report.failures.push_back(std::move(failure));
    } else if (tag == static_cast<std::uint8_t>(EndTag)) {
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
