// The events' encoding between a test's process and the parent: a failure with every field set
// comes back field for field (null trace names and views into kept texts among them), a record
// cut short anywhere is refused, the events come back whole and in order however their bytes are
// cut, each once, and a test's end is kept in shared memory too.
#include "qor/harness/process/detail/event_channel.hpp"
#include "qor/harness/report/detail/failure_record.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qor::harness {
namespace {

Failure everyField() {
  Failure failure;
  failure.sections = {"outer", "inner"};
  failure.messages = {"i := 3", ""};
  CheckFailure check;
  check.file = "tests/some_test.cpp";
  check.line = 42;
  check.column = -7;
  check.expression = "a == b";
  check.operands = {{"a", "1"}, {"b", std::string("2\0x", 3)}};
  check.wanted = "equal";
  check.fatal = true;
  failure.check = check;
  CapturedException exception;
  exception.typeName = "ValueError";
  exception.dynamicType = "std::runtime_error";
  exception.message = "broken";
  exception.foreign = true;
  exception.trace = {{"main", 10, "main.cpp"}, {nullptr, -1, ""}};
  exception.stackTrace = "Traceback\n";
  failure.exception = exception;
  failure.death = "died: killed by SIGSEGV";
  failure.output = "printed\n";
  failure.endsRun = true;
  return failure;
}

TEST(EventChannelTest, AFailureComesBackFieldForField) {
  const Failure sent = everyField();
  const std::unique_ptr<ReceivedFailure> received = readFailureRecord(failureRecord(sent));
  ASSERT_NE(received, nullptr);
  const Failure& got = received->failure;
  EXPECT_EQ(got.sections, sent.sections);
  EXPECT_EQ(got.messages, sent.messages);
  ASSERT_TRUE(got.check);
  EXPECT_EQ(got.check->file, sent.check->file);
  EXPECT_EQ(got.check->line, sent.check->line);
  EXPECT_EQ(got.check->column, sent.check->column);
  EXPECT_EQ(got.check->expression, sent.check->expression);
  ASSERT_EQ(got.check->operands.size(), 2U);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(got.check->operands[i].text, sent.check->operands[i].text);
    EXPECT_EQ(got.check->operands[i].value, sent.check->operands[i].value);
  }
  EXPECT_EQ(got.check->wanted, sent.check->wanted);
  EXPECT_EQ(got.check->fatal, sent.check->fatal);
  ASSERT_TRUE(got.exception);
  EXPECT_EQ(got.exception->typeName, sent.exception->typeName);
  EXPECT_EQ(got.exception->dynamicType, sent.exception->dynamicType);
  EXPECT_EQ(got.exception->message, sent.exception->message);
  EXPECT_EQ(got.exception->foreign, sent.exception->foreign);
  ASSERT_EQ(got.exception->trace.size(), 2U);
  EXPECT_STREQ(got.exception->trace[0].procname, "main");
  EXPECT_EQ(got.exception->trace[0].line, 10);
  EXPECT_STREQ(got.exception->trace[0].filename, "main.cpp");
  EXPECT_EQ(got.exception->trace[1].procname, nullptr);
  EXPECT_EQ(got.exception->trace[1].line, -1);
  EXPECT_STREQ(got.exception->trace[1].filename, "");
  EXPECT_EQ(got.exception->stackTrace, sent.exception->stackTrace);
  EXPECT_EQ(got.death, sent.death);
  EXPECT_EQ(got.output, sent.output);
  EXPECT_EQ(got.endsRun, sent.endsRun);
  // The same bytes again: nothing was lost on the way.
  EXPECT_EQ(failureRecord(got), failureRecord(sent));
}

TEST(EventChannelTest, AnEmptyFailureComesBackEmpty) {
  const std::unique_ptr<ReceivedFailure> received = readFailureRecord(failureRecord(Failure{}));
  ASSERT_NE(received, nullptr);
  EXPECT_TRUE(received->failure.sections.empty());
  EXPECT_FALSE(received->failure.check);
  EXPECT_FALSE(received->failure.exception);
  EXPECT_FALSE(received->failure.endsRun);
}

TEST(EventChannelTest, ARecordCutShortAnywhereIsRefused) {
  const std::string record = failureRecord(everyField());
  for (std::size_t size = 0; size < record.size(); ++size) {
    EXPECT_EQ(readFailureRecord(std::string_view(record).substr(0, size)), nullptr) << size;
  }
  EXPECT_EQ(readFailureRecord(record + "x"), nullptr);
  EXPECT_FALSE(readTestEnd(""));
}

// What an EventWriter sends, as the bytes a pipe gives back.
std::string eventsOfATest() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return {};
  }
  {
    EventWriter writer(ends[1]);
    writer.sendStarted();
    writer.failureOccurred(everyField());
    writer.testEnded(TestResult{"suite", "test", TestStatus::SKIPPED, {}, "no disk", 7, {}});
    writer.failureOutsideTests(Failure{});
    writer.sendDone(false);
    writer.sendDone(true);
  }
  // Everything written is in the pipe: read until it is empty. (The writer's end, moved to a high
  // number, stays open.)
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(ends[0]);
  return bytes;
}

TEST(EventChannelTest, EventsComeBackWholeAndInOrderHoweverTheBytesAreCut) {
  const std::string bytes = eventsOfATest();
  ASSERT_FALSE(bytes.empty());
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}, bytes.size()}) {
    SCOPED_TRACE(piece);
    EventReader reader;
    std::vector<EventKind> kinds;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      reader.append(std::string_view(bytes).substr(at, piece));
      while (const std::optional<Event> event = reader.next()) {
        kinds.push_back(event->kind);
        if (event->kind == EventKind::Failure) {
          const std::unique_ptr<ReceivedFailure> failure = readFailureRecord(event->record);
          ASSERT_NE(failure, nullptr);
          EXPECT_EQ(failureRecord(failure->failure), failureRecord(everyField()));
        } else if (event->kind == EventKind::Outside) {
          EXPECT_NE(readFailureRecord(event->record), nullptr);
        } else if (event->kind == EventKind::Ended) {
          const std::optional<TestEnd> end = readTestEnd(event->record);
          ASSERT_TRUE(end);
          EXPECT_EQ(end->status, TestStatus::SKIPPED);
          EXPECT_EQ(end->skipReason, "no disk");
          EXPECT_EQ(end->checks, 7U);
        }
      }
    }
    EXPECT_EQ(kinds,
              (std::vector<EventKind>{EventKind::Started, EventKind::Failure, EventKind::Ended,
                                      EventKind::Outside, EventKind::Done, EventKind::Leaving}));
    // Each event once.
    EXPECT_FALSE(reader.next());
  }
}

TEST(EventChannelTest, AnEventCutShortWaitsForTheRest) {
  const std::string bytes = eventsOfATest();
  EventReader reader;
  reader.append(bytes);
  std::size_t whole = 0;
  while (reader.next()) {
    ++whole;
  }
  EXPECT_EQ(whole, 6U);
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    // Cut anywhere, the events before the cut come, and the rest once the bytes after it do.
    EventReader cut;
    cut.append(std::string_view(bytes).substr(0, size));
    std::size_t seen = 0;
    while (cut.next()) {
      ++seen;
    }
    EXPECT_LT(seen, 6U) << size;
    cut.append(std::string_view(bytes).substr(size));
    while (cut.next()) {
      ++seen;
    }
    EXPECT_EQ(seen, 6U) << size;
  }
}

// The end a test's process keeps in shared memory, for a parent whose pipe the test closed: its
// status, its checks and its skip's reason, a long one cut at a character's first byte.
TEST(EventChannelTest, TheSharedVerdictKeepsTheChecksAndTheSkipReason) {
  const std::size_t kept = SharedVerdict::SkipReasonBytes;
  const struct {
    std::string reason;
    std::string shared;
  } rows[] = {
      {"no rig", "no rig"},
      {"", ""},
      {std::string(kept, 'a'), std::string(kept, 'a')},
      {std::string(kept + 10, 'b'), std::string(kept, 'b')},
      // "\xc3\xa9" (é) would straddle the end: it goes whole.
      {std::string(kept - 1, 'c') + "\xc3\xa9", std::string(kept - 1, 'c')},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason.size());
    EventWriter writer(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    SharedVerdict verdict;
    writer.useVerdict(verdict);
    writer.testEnded(TestResult{"suite", "test", TestStatus::SKIPPED, {}, row.reason, 7, {}});
    EXPECT_EQ(verdict.ended.load(), 1 + static_cast<int>(TestStatus::SKIPPED));
    EXPECT_EQ(verdict.checks.load(), 7U);
    EXPECT_EQ(std::string(verdict.skipReason, verdict.skipReasonLength.load()), row.shared);
  }
}

}  // namespace
}  // namespace qor::harness
