// The channel from a test's forked processes to the test's own process. Its descriptors sit high
// (away from those a test opens after closing its own) and are checked by device and inode before
// each use, so a test that closes them, or opens something else under their numbers, loses
// records but never has them read from or written to a file of its own; send() refuses anything
// but a socket besides. The counts live in a shared anonymous page, which no descriptor holds.
#include "qor/harness/run/detail/forked_failures.hpp"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/check/detail/check_site.hpp"
#include "qor/harness/process/detail/own_descriptors.hpp"
#include "qor/harness/report/detail/failure_record.hpp"
#include "qor/harness/run/detail/failure_report.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

// Shared with every process forked after the channel opened.
struct SharedCounts {
  // The running test's number in the high half (0: none), the failures its forked processes
  // counted in the low half: one word, so that a count never lands on the test after.
  std::atomic<std::uint64_t> running;
  // Failures of forked processes whose test had ended.
  std::atomic<std::uint64_t> late;
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "lock-free atomics are the ones that work between processes");

struct Channel {
  // The process that runs the tests; a fork finds a process id of its own.
  std::atomic<pid_t> owner{0};
  // The running test's number, 0 between tests.
  std::atomic<std::uint32_t> test{0};
  int reader = -1;
  int writer = -1;
  FileIdentity readerIdentity;
  FileIdentity writerIdentity;
  SharedCounts* counts = nullptr;
  std::uint32_t lastTest = 0;
};

// Copied into every fork with the rest of memory. Nothing to destroy: a static destructor may
// still report.
constinit Channel channel;

// The process whose check counter sits in a page shared with its forks; 0 before the first.
pid_t sharedChecksOwner = 0;

// The checks of a test's forked processes count for the test: the counter moves, once per process
// that runs tests, into a page its forks share. Without the page they count in their own copy.
void shareCheckCounter() {
  const pid_t self = ::getpid();
  if (sharedChecksOwner == self) {
    return;
  }
  void* const page = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    return;
  }
  sharedChecksOwner = self;
  countChecksIn(static_cast<std::uint64_t*>(page));
}

// The failures read at the last collection: their texts stay until the next, since a failure
// that a formatter interrupted keeps its check for the exception's report. Never destroyed.
std::vector<std::unique_ptr<ReceivedFailure>>& keptFailures() {
  static auto* const kept = new std::vector<std::unique_ptr<ReceivedFailure>>;
  return *kept;
}

bool intact(int fd, const FileIdentity& identity) noexcept {
  return fd >= 0 && stillNames(fd, identity);
}

void openChannel() {
  const pid_t self = ::getpid();
  if (channel.owner.load() != self) {
    // Inherited from the process that forked this one: that one's, not this one's. A channel of
    // this process that a test closed is not closed again: its numbers may be the test's files.
    if (intact(channel.reader, channel.readerIdentity)) {
      ::close(channel.reader);
    }
    if (intact(channel.writer, channel.writerIdentity)) {
      ::close(channel.writer);
    }
  }
  if (channel.counts != nullptr) {
    ::munmap(channel.counts, sizeof(SharedCounts));
  }
  channel.reader = channel.writer = -1;
  channel.counts = nullptr;
  channel.owner.store(0);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    // Out of descriptors: a forked process's failure is reported where it happens, as before.
    return;
  }
  void* const page = ::mmap(nullptr, sizeof(SharedCounts), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  channel.counts = new (page) SharedCounts{};
  channel.reader = movedHighDescriptor(ends[0]);
  channel.writer = movedHighDescriptor(ends[1]);
  channel.readerIdentity = identityOf(channel.reader);
  channel.writerIdentity = identityOf(channel.writer);
  channel.owner.store(self);
}

struct Record {
  std::uint32_t test = 0;
  std::unique_ptr<ReceivedFailure> failure;
};

// Every whole record waiting in the channel.
std::vector<Record> drain() {
  std::vector<Record> records;
  if (!intact(channel.reader, channel.readerIdentity)) {
    return records;
  }
  for (;;) {
    const ssize_t size = ::recv(channel.reader, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::recv(channel.reader, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (got != size) {
      break;
    }
    Record record;
    if (bytes.size() < sizeof record.test) {
      continue;
    }
    std::memcpy(&record.test, bytes.data(), sizeof record.test);
    // A record that does not read back is counted, and reported as lost.
    record.failure = readFailureRecord(std::string_view(bytes).substr(sizeof record.test));
    if (record.failure) {
      records.push_back(std::move(record));
    }
  }
  return records;
}

// `whose` names the test: "the test", or "a test" outside any.
Failure lostFailures(std::uint64_t count, std::string_view whose) {
  std::string line;
  if (count == 1) {
    line = "a failure in a process that ";
  } else {
    text::addInt(line, static_cast<std::int64_t>(count));
    line += " failures in processes that ";
  }
  line.append(whose).append(" forked did not reach the report");
  Failure lost;
  lost.messages.push_back(std::move(line));
  return lost;
}

// Reports the records; those of `test` (0: none) as its failures, the others outside any test.
// `counted` is how many the running test's forked processes counted. An exception that a
// formatter raises leaves once every record is reported.
void report(std::uint32_t test, std::uint64_t counted) {
  std::vector<Record> records = drain();
  const std::uint64_t late = channel.counts->late.exchange(0);
  std::vector<std::unique_ptr<ReceivedFailure>>& kept = keptFailures();
  kept.clear();
  std::uint64_t received = 0;
  std::uint64_t receivedLate = 0;
  std::exception_ptr raised;
  const auto deliver = [&](bool ofTest, Failure failure) {
    try {
      if (ofTest) {
        reportFailure(std::move(failure));
      } else {
        reportFailureOutsideTests(failure);
      }
    } catch (...) {
      raised = raised ? raised : std::current_exception();
    }
  };
  for (Record& record : records) {
    Failure failure = record.failure->failure;
    kept.push_back(std::move(record.failure));
    const bool ofTest = test != 0 && record.test == test;
    ++(ofTest ? received : receivedLate);
    deliver(ofTest, std::move(failure));
  }
  if (counted > received) {
    deliver(true, lostFailures(counted - received, "the test"));
  }
  if (late > receivedLate) {
    deliver(false, lostFailures(late - receivedLate, "a test"));
  }
  if (raised) {
    std::rethrow_exception(raised);
  }
}

}  // namespace

void watchForkedProcesses() {
  shareCheckCounter();
  if (channel.owner.load() != ::getpid() || !intact(channel.reader, channel.readerIdentity) ||
      !intact(channel.writer, channel.writerIdentity)) {
    openChannel();
  }
  if (channel.counts == nullptr) {
    return;
  }
  // Numbered from 1 in this process, never 0.
  channel.lastTest = channel.lastTest == UINT32_MAX ? 1 : channel.lastTest + 1;
  channel.counts->running.store(std::uint64_t{channel.lastTest} << 32);
  channel.test.store(channel.lastTest);
}

void collectForkedFailures() {
  const std::uint32_t test = channel.test.exchange(0);
  if (test == 0 || channel.counts == nullptr || channel.owner.load() != ::getpid()) {
    return;
  }
  // From here on a forked process of the test counts its failure as late.
  const std::uint64_t word = channel.counts->running.exchange(0);
  report(test, (word >> 32) == test ? word & UINT32_MAX : 0);
}

void collectLateForkedFailures() {
  if (channel.counts == nullptr || channel.owner.load() != ::getpid() || channel.test.load() != 0) {
    return;
  }
  report(0, 0);
}

bool passOnFromForkedProcess(const Failure& failure) {
  const std::uint32_t test = channel.test.load();
  if (test == 0 || harnessState().runningTest().load() == nullptr || !inProcessForkedByTest()) {
    return false;
  }
  std::string record(sizeof test, '\0');
  std::memcpy(record.data(), &test, sizeof test);
  record += failureRecord(failure);
  const bool sent = intact(channel.writer, channel.writerIdentity) &&
                    ::send(channel.writer, record.data(), record.size(),
                           MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(record.size());
  // Counted after it was sent, so that the test's process never takes a failure it is about to
  // receive for a lost one.
  std::uint64_t word = channel.counts->running.load();
  do {
    if ((word >> 32) != test) {
      channel.counts->late.fetch_add(1);
      break;
    }
  } while (!channel.counts->running.compare_exchange_weak(word, word + 1));
  if (!sent) {
    // Lost on the way: shown where it happened; the count fails the test.
    runtime::showErrorMessage2(failureText(failure));
  }
  return true;
}

// Set only in a death check's child, which has one thread.
volatile std::sig_atomic_t deathCheckChild = 0;

bool inProcessForkedByTest() noexcept {
  if (deathCheckChild != 0) {
    return true;
  }
  const pid_t owner = channel.owner.load();
  return owner != 0 && channel.test.load() != 0 && ::getpid() != owner;
}

void becomeDeathCheckChild() noexcept { deathCheckChild = 1; }

bool inDeathCheckChild() noexcept { return deathCheckChild != 0; }

}  // namespace qor::harness
