// The events' encoding between a test's process and the parent: a failure with every field set
// comes back field for field (null trace names and views into kept texts among them), a record
// cut short anywhere is refused, a test's events end at the done marker, and its end is kept in
// shared memory too.
#include "qor/harness/process/detail/event_channel.hpp"
#include "qor/harness/report/detail/failure_record.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
    EXPECT_TRUE(readChildReport(std::string_view(record).substr(0, size)).failures.empty()) << size;
  }
  EXPECT_EQ(readFailureRecord(record + "x"), nullptr);
}

TEST(EventChannelTest, ATestsEventsEndAtTheDoneMarker) {
  const std::string failure = failureRecord(everyField());
  const ChildReport open = readChildReport(failure);
  EXPECT_EQ(open.failures.size(), 1U);
  EXPECT_FALSE(open.done);
  // What follows the marker belongs to the next test.
  const ChildReport done = readChildReport(failure + "D" + failure);
  EXPECT_EQ(done.failures.size(), 1U);
  EXPECT_TRUE(done.done);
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
