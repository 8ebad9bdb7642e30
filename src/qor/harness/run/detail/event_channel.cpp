// The events' encoding: a tag byte, then each field in order; numbers as they lie in memory (one
// machine, one build on both ends), texts as a length and the bytes.
#include "qor/harness/run/detail/event_channel.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "qor/runtime/checked_write.hpp"

namespace qor::harness {

namespace {

// Carries a test's failures and its end between processes as flat bytes. EventWriter hears a
// formatter's events, notes them in the shared verdict, then encodes and sends them;
// readChildReport and readFailureRecord walk the same bytes with a Decoder, and decodeFailure
// rebuilds each failure. A record holds neither field names nor a total length, so encodeFailure
// and decodeFailure must change together, field for field. The writer works on a high-numbered
// copy of its descriptor and checks before a send that the number still refers to the same file.
constexpr char FailureTag = 'F';
constexpr char EndTag = 'E';

class Encoder {
 public:
  void byte(std::uint8_t value) { bytes_ += static_cast<char>(value); }
  void number(std::int64_t value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  // The length goes first, as eight bytes, so a text may hold any byte, zero included: "ab" takes
  // ten bytes.
  void text(std::string_view value) {
    number(static_cast<std::int64_t>(value.size()));
    bytes_ += value;
  }
  template <class Items, class Each>
  void list(const Items& items, Each each) {
    number(static_cast<std::int64_t>(items.size()));
    for (const auto& item : items) {
      each(item);
    }
  }
  const std::string& bytes() const noexcept { return bytes_; }

 private:
  std::string bytes_;
};

// Reads from the front of a view it does not own, so the bytes must outlive it. The first read
// that finds too little clears ok_, and nothing sets it again; later reads may still return values
// from what is left, so results count only once ok() has been checked.
class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : bytes_(bytes) {}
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
    // Copied rather than read in place: after a text, a number may start at an address that is not
    // aligned for it.
    std::memcpy(&value, bytes_.data(), sizeof value);
    bytes_.remove_prefix(sizeof value);
    return value;
  }
  std::string text() {
    const std::int64_t size = number();
    // ok_ is tested too because a length that was itself cut short comes back as 0 and would pass
    // for an empty text.
    if (!ok_ || size < 0 || static_cast<std::uint64_t>(size) > bytes_.size()) {
      ok_ = false;
      return {};
    }
    std::string value(bytes_.substr(0, static_cast<std::size_t>(size)));
    bytes_.remove_prefix(static_cast<std::size_t>(size));
    return value;
  }
  std::size_t count() {
    const std::int64_t size = number();
    // No list is longer than the bytes left: a corrupt count stops the reading.
    if (!ok_ || size < 0 || static_cast<std::uint64_t>(size) > bytes_.size()) {
      ok_ = false;
      return 0;
    }
    return static_cast<std::size_t>(size);
  }

 private:
  std::string_view bytes_;
  bool ok_ = true;
};

// Each optional part follows a byte that is 1 when it is present, 0 when not. The endsRun field is
// not in the record, so a failure read back does not carry the sender's value.
void encodeFailure(Encoder& out, const Failure& failure) {
  out.byte(FailureTag);
  out.list(failure.sections, [&](const std::string& section) { out.text(section); });
  out.list(failure.messages, [&](const std::string& message) { out.text(message); });
  out.byte(failure.check ? 1 : 0);
  if (failure.check) {
    const CheckFailure& check = *failure.check;
    out.text(check.file);
    out.number(check.line);
    out.number(check.column);
    out.text(check.expression);
    out.list(check.operands, [&](const OperandValue& operand) {
      out.text(operand.text);
      out.text(operand.value);
    });
    out.text(check.wanted);
    out.byte(check.fatal ? 1 : 0);
  }
  out.byte(failure.exception ? 1 : 0);
  if (failure.exception) {
    const CapturedException& exception = *failure.exception;
    out.text(exception.typeName);
    out.text(exception.dynamicType);
    out.text(exception.message);
    out.byte(exception.foreign ? 1 : 0);
    out.list(exception.trace, [&](const runtime::TraceEntry& entry) {
      // The flag keeps a null procname apart from an empty one; a null filename has no flag and
      // comes back as an empty text.
      out.byte(entry.procname != nullptr ? 1 : 0);
      out.text(entry.procname != nullptr ? entry.procname : "");
      out.number(entry.line);
      out.text(entry.filename != nullptr ? entry.filename : "");
    });
    out.text(exception.stackTrace);
  }
  out.text(failure.death);
  out.text(failure.output);
}

// Null when the record was cut short.
std::unique_ptr<ReceivedFailure> decodeFailure(Decoder& in) {
  auto received = std::make_unique<ReceivedFailure>();
  Failure& failure = received->failure;
  // Texts that views point into are kept by the received failure; a deque keeps their places.
  const auto kept = [&](std::string text) -> const std::string& {
    return received->texts.emplace_back(std::move(text));
  };
  // ok() is tested on each turn, so a list cut short stops at once instead of filling up with
  // empty texts.
  for (std::size_t n = in.count(); n > 0 && in.ok(); --n) {
    failure.sections.push_back(in.text());
  }
  for (std::size_t n = in.count(); n > 0 && in.ok(); --n) {
    failure.messages.push_back(in.text());
  }
  if (in.byte() == 1) {
    CheckFailure check;
    check.file = kept(in.text());
    check.line = in.number();
    check.column = in.number();
    check.expression = kept(in.text());
    for (std::size_t n = in.count(); n > 0 && in.ok(); --n) {
      std::string text = in.text();
      check.operands.push_back(OperandValue{std::move(text), in.text()});
    }
    check.wanted = in.text();
    check.fatal = in.byte() == 1;
    failure.check = std::move(check);
  }
  if (in.byte() == 1) {
    CapturedException exception;
    exception.typeName = in.text();
    exception.dynamicType = in.text();
    exception.message = in.text();
    exception.foreign = in.byte() == 1;
    for (std::size_t n = in.count(); n > 0 && in.ok(); --n) {
      const bool named = in.byte() == 1;
      const std::string& procname = kept(in.text());
      const std::int64_t line = in.number();
      const std::string& filename = kept(in.text());
      // The entry holds bare pointers into received->texts, so the trace is valid only as long as
      // the ReceivedFailure lives.
      exception.trace.push_back({named ? procname.c_str() : nullptr, line, filename.c_str()});
    }
    exception.stackTrace = in.text();
    failure.exception = std::move(exception);
  }
  failure.death = in.text();
  failure.output = in.text();
  // One check at the end is enough, since ok_ stays false after a short read; the half-filled
  // failure is dropped whole.
  if (!in.ok()) {
    return nullptr;
  }
  return received;
}

}  // namespace

// identity_ is taken from the moved descriptor, so fd_ must be initialised first, which the order
// of the member declarations decides.
EventWriter::EventWriter(int fd, SharedVerdict& verdict) noexcept
    : fd_(movedHighDescriptor(fd)), identity_(identityOf(fd_)), verdict_(verdict) {}

// A test may close the descriptor and have its number given to another file; the identity check
// keeps the record out of that file and returns false.
bool EventWriter::send(std::string_view bytes) const noexcept {
  return stillNames(fd_, identity_) && runtime::writeAll(fd_, bytes);
}

void EventWriter::failureOccurred(const Failure& failure) {
  // Counted before the send, so the count includes a failure whose record does not get through.
  verdict_.failures.fetch_add(1);
  Encoder out;
  encodeFailure(out, failure);
  if (!send(out.bytes())) {
    // The parent counts it lost and shows the test's output, this text among it.
    runtime::writeAll(STDERR_FILENO, failureText(failure));
  }
}

void EventWriter::testEnded(const TestResult& testResult) {
  // Status plus one, so a status of value 0 still leaves a nonzero mark; stored before the send,
  // so it stands even if that fails.
  verdict_.ended.store(static_cast<std::uint8_t>(1 + static_cast<int>(testResult.status)));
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
  // A soft limit of 1024 or more gives a floor of 960, a limit of 256 gives 192, and one below 128
  // gives 3, just past the standard streams.
  const rlim_t soft = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  const rlim_t floor = soft < 128 ? 3 : std::min<rlim_t>(soft, 1024) - 64;
  // Takes the lowest free number from floor upwards. If there is none, the caller keeps the old
  // number, still marked to close on exec; otherwise the old one is closed, so the caller must use
  // the returned number.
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
  // The first test matters when the identity could not be read at the start: a closed descriptor
  // also gives an empty identity, and the two would compare equal.
  return identity != FileIdentity{} && identityOf(fd) == identity;
}

std::string failureRecord(const Failure& failure) {
  Encoder out;
  encodeFailure(out, failure);
  return out.bytes();
}

std::unique_ptr<ReceivedFailure> readFailureRecord(std::string_view bytes) {
  Decoder in(bytes);
  // Empty input ends here too: byte() then returns 0, which is not the tag.
  if (in.byte() != static_cast<std::uint8_t>(FailureTag)) {
    return nullptr;
  }
  std::unique_ptr<ReceivedFailure> failure = decodeFailure(in);
  // Bytes left over mean this is not exactly one record, so even a failure that decoded well is
  // refused.
  if (!in.atEnd()) {
    return nullptr;
  }
  return failure;
}

ChildReport readChildReport(std::string_view bytes) {
  ChildReport report;
  Decoder in(bytes);
  // Stops at the first record it cannot read and keeps those before it; with no record length,
  // there is no way to skip to the next one.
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
      // Checked before the cast and before the report is touched, so ended becomes true only with
      // a complete end record. The range test relies on SKIPPED being the largest status.
      if (!in.ok() || status > static_cast<std::uint8_t>(TestStatus::SKIPPED)) {
        break;
      }
      report.ended = true;
      report.status = static_cast<TestStatus>(status);
      report.skipReason = std::move(skipReason);
      report.checks = checks;
    } else {
      break;
    }
  }
  return report;
}

}  // namespace qor::harness
