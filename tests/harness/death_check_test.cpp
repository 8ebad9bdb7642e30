// The death checks in a real test: the ends of the child that pass and fail each form, what a
// failure shows, that the child's own failures and exits stay in the child, and that the child's
// end is read whatever the test did to SIGCHLD and the statement to its descriptors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "qor/harness/unittest.hpp"
#include "qor/runtime/exceptions.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::Failure;
using qor::harness::testing_support::HarnessFixture;

// The class adds nothing of its own: failuresOf, failureLinesOf and recorder come from the
// fixture. Each test runs a body of checks through it and reads the failures back as data, so a
// check that fails on purpose does not fail the GoogleTest test around it.
class DeathCheckTest : public HarnessFixture {};

// Ends by std::exit, not by a return, so a check that uses it sees an exit status even when the
// status is 0. The message ends in a newline, which a regex anchored at the end has to allow for.
[[noreturn]] void complainAndExit(int status) {
  std::fputs("fatal: the radar is off\n", stderr);
  std::exit(status);
}

TEST_F(DeathCheckTest, EndsThatPass) {
  const std::vector<Failure> failures = failuresOf([] {
    // An empty regex matches whatever the child wrote, so here the way it ended alone decides.
    QOR_CHK_DIES(std::abort(), "");
    QOR_CHK_DIES(complainAndExit(3), "radar is off");
    // Anchored at both ends, so the child's standard error must hold this one line and nothing
    // before or after it. The unanchored "radar is off" above shows that a part of the text is
    // enough otherwise.
    QOR_CHK_DIES(complainAndExit(3), "^fatal: .*off\n$");
    QOR_CHK_DIES(std::raise(SIGSEGV), "");
    QOR_CHK_DIES(_exit(1), "");
    QOR_CHK_EXITS(complainAndExit(7), 7, "radar");
    // Status 0 passes when it is the one asked for; the DIES form counts the same end as a
    // failure.
    QOR_CHK_EXITS(complainAndExit(0), 0, "radar");
    QOR_REQUIRE_DIES(std::abort(), "");
    QOR_REQUIRE_EXITS(_exit(2), 2, "");
  });
  EXPECT_TRUE(failures.empty());
  ASSERT_FALSE(recorder->results.empty());
  EXPECT_EQ(recorder->results.back().status, qor::harness::TestStatus::OK);
  // Seven CHK forms and two REQUIRE forms: each death check counts as one check, whatever its
  // statement does in the child.
  EXPECT_EQ(recorder->results.back().checks, 9U);
}

TEST_F(DeathCheckTest, EndsThatFailSayHowTheChildEnded) {
  struct Case {
    const char* name;
    std::function<void()> body;
    // The failure's lines after its first, joined with " | ".
    std::string lines;
  };
  // Every row must fail. Where the tail of a message is not fixed here, as in the regex library's
  // own words after "not valid: ", the row's text stops early and the loop compares only that
  // much. The last row shows that a status too large for a signed 64-bit integer is named as that
  // type's maximum, 9223372036854775807, and does not wrap to -1.
  const std::vector<Case> cases = {
      {"the statement returns", [] { QOR_CHK_DIES(std::fputs("still here\n", stderr), ""); },
       "the child's end was a return from the statement | the child's standard error was "
       "\"still here\\n\" | wanted: an end other than exit status 0, with standard error matching "
       "\"\""},
      {"exit status 0", [] { QOR_CHK_DIES(std::exit(0), "x"); },
       "the child's end was exit status 0 | the child's standard error was \"\" | wanted: an end "
       "other than exit status 0, with standard error matching \"x\""},
      {"standard error does not match", [] { QOR_CHK_DIES(complainAndExit(3), "radar is on"); },
       "the child's end was exit status 3 | the child's standard error was \"fatal: the radar is "
       "off\\n\" | wanted: an end other than exit status 0, with standard error matching \"radar "
       "is on\""},
      {"another status", [] { QOR_CHK_EXITS(complainAndExit(3), 4, ""); },
       "the child's end was exit status 3 | the child's standard error was \"fatal: the radar is "
       "off\\n\" | wanted: exit status 4, with standard error matching \"\""},
      {"a signal where a status is wanted", [] { QOR_CHK_EXITS(std::abort(), 1, ""); },
       "the child's end was signal SIGABRT | the child's standard error was \"\" | wanted: exit "
       "status 1, with standard error matching \"\""},
      {"the statement raises", [] { QOR_CHK_DIES(throw std::runtime_error("jammed"), ""); },
       "the child's end was std::runtime_error: \"jammed\" raised by the statement | the child's "
       "standard error was \"\" | wanted: an end other than exit status 0, with standard error "
       "matching \"\""},
      {"the statement raises the system's own exception",
       [] {
         // The failure is expected to name the C++ type in full, qor::runtime::ValueError, not the
         // short name passed as the second argument.
         QOR_CHK_DIES(qor::runtime::raiseExceptionEx(qor::runtime::ValueError("bad"), "ValueError"),
                      "");
       },
       "the child's end was qor::runtime::ValueError: \"bad\" raised by the statement"},
      {"the statement raises no std::exception", [] { QOR_CHK_DIES(throw 3, ""); },
       "the child's end was int raised by the statement"},
      {"a bad regex", [] { QOR_CHK_DIES(std::abort(), "(unclosed"); },
       "the child's end was not had: the regex is not valid: "},
      // -1 is no exit status: the check wants one, not any death.
      {"a negative status", [] { QOR_CHK_EXITS(std::abort(), -1, ""); },
       "the child's end was not had: an exit status is 0 to 255, not -1 | wanted: exit status "
       "-1, with standard error matching \"\""},
      {"a status past 255", [] { QOR_CHK_EXITS(_exit(0), 256, ""); },
       "the child's end was not had: an exit status is 0 to 255, not 256 | wanted: exit status "
       "256"},
      // As an int it would be 0.
      {"a status past the range of int", [] { QOR_CHK_EXITS(_exit(0), 0x100000000LL, ""); },
       "the child's end was not had: an exit status is 0 to 255, not 4294967296"},
      {"an unsigned status past every int", [] { QOR_CHK_EXITS(_exit(0), ~0ULL, ""); },
       "the child's end was not had: an exit status is 0 to 255, not 9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Failure> failures = failuresOf(c.body);
    ASSERT_EQ(failures.size(), 1U);
    const std::string joined = qor::harness::testing_support::joinedLines(failures[0]);
    const std::size_t afterFirst = joined.find(" | ");
    // Must stop the test here: npos + 3 wraps round to 2, and the comparison below would then
    // start inside the first line.
    ASSERT_NE(afterFirst, std::string::npos) << joined;
    // The 3 skips the separator " | ". With a first line of 20 characters, find gives 20 and the
    // comparison starts at 23. The length taken is that of the expected text, so this is a prefix
    // match; a failure text that is too short still compares unequal.
    EXPECT_EQ(joined.substr(afterFirst + 3, c.lines.size()), c.lines);
    EXPECT_EQ(recorder->results.back().status, qor::harness::TestStatus::FAILED);
  }
}

TEST_F(DeathCheckTest, TheFirstLineShowsTheCheckAsWritten) {
  // abort ends the child by a signal, so the wanted status 3 is missed and there is a failure to
  // look at.
  const std::vector<Failure> failures = failuresOf([] { QOR_CHK_EXITS(std::abort(), 3, "x"); });
  ASSERT_EQ(failures.size(), 1U);
  ASSERT_TRUE(failures[0].check.has_value());
  EXPECT_EQ(failures[0].check->expression,
            "std::abort() exits with status 3, its standard error matching \"x\"");
  EXPECT_FALSE(failures[0].check->fatal);
}

TEST_F(DeathCheckTest, AFailedRequireFormEndsTheTest) {
  bool after = false;
  failuresOf([&] {
    // The statement does nothing and returns, which is no death, so the check fails.
    QOR_REQUIRE_DIES(static_cast<void>(0), "");
    // Runs in the test's own process, after the check, so the write would be visible through the
    // reference if the failed check let the body go on.
    after = true;
  });
  EXPECT_FALSE(after);
  EXPECT_EQ(recorder->results.back().status, qor::harness::TestStatus::FAILED);
}

TEST_F(DeathCheckTest, AFailedCheckInTheChildStaysThere) {
  // The child's failure goes to its standard error, where the regex finds it; the test hears of
  // nothing but the death check's own verdict.
  const std::vector<Failure> failures = failuresOf([] {
    // The inner check is the form that does not end its test, so abort is still reached and gives
    // the child the death the outer check wants.
    QOR_CHK_DIES(
        {
          QOR_CHK(1 == 2);
          std::abort();
        },
        "Check failed: 1 == 2");
  });
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(recorder->results.back().status, qor::harness::TestStatus::OK);
}

TEST_F(DeathCheckTest, LongStandardErrorIsShownByItsEnd) {
  const std::vector<Failure> failures = failuresOf([] {
    // The statement returns, so the check fails and has to show the text. It writes 100 * 1024 + 3
    // = 102403 bytes, of which the first 65536 are kept. Those are all 'a', so the last 2048 of
    // them end in "aaaa" and the final "END" does not appear.
    QOR_CHK_DIES(
        {
          const std::string block(100 * 1024, 'a');
          std::fputs(block.c_str(), stderr);
          std::fputs("END", stderr);
        },
        "");
  });
  ASSERT_EQ(failures.size(), 1U);
  const std::string joined = qor::harness::testing_support::joinedLines(failures[0]);
  EXPECT_NE(joined.find("aaaa\" (the last 2048 of the first 65536 bytes kept, of 102403 written)"),
            std::string::npos)
      << joined.substr(0, 300);
}

// Closes every descriptor from 3 up, as a daemon does: the check's own among them, in the child.
void closeDescriptorsFrom3() {
  // The limit is read once, before the loop. Most numbers are not open; close fails on those and
  // the result is ignored. Descriptors 0 to 2 stay, so standard error still works afterwards.
  for (int fd = 3, end = static_cast<int>(sysconf(_SC_OPEN_MAX)); fd < end; ++fd) {
    close(fd);
  }
}

TEST_F(DeathCheckTest, TheStatementsEndIsToldWhateverItDoesToDescriptors) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string lines;  // the failure's lines after its first, joined with " | "; empty: passes
  };
  // The comma expressions stand in parentheses so that the macro takes them as one argument. The
  // first and third rows ask for status 0 and still fail, because returning from the statement is
  // not the same as exiting with 0.
  const std::vector<Case> cases = {
      {"closes them and returns", [] { QOR_CHK_EXITS(closeDescriptorsFrom3(), 0, ""); },
       "the child's end was a return from the statement | the child's standard error was \"\""},
      {"closes them and raises",
       [] { QOR_CHK_DIES((closeDescriptorsFrom3(), throw std::runtime_error("gone")), ""); },
       "the child's end was std::runtime_error: \"gone\" raised by the statement"},
      {"closes every one and returns",
       [] {
         // With standard error closed as well, the return must still be told to the parent, so
         // that report cannot rest on a descriptor the statement is able to close.
         QOR_CHK_EXITS(
             {
               closeDescriptorsFrom3();
               close(0);
               close(1);
               close(2);
             },
             0, "");
       },
       "the child's end was a return from the statement"},
      {"closes them and exits", [] { QOR_CHK_EXITS((closeDescriptorsFrom3(), _exit(4)), 4, ""); },
       ""},
      {"closes them and aborts", [] { QOR_CHK_DIES((closeDescriptorsFrom3(), std::abort()), ""); },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Failure> failures = failuresOf(c.body);
    // An empty text marks a row that must pass; the steps below need a failure to read, so such a
    // row ends here.
    if (c.lines.empty()) {
      EXPECT_TRUE(failures.empty());
      continue;
    }
    ASSERT_EQ(failures.size(), 1U);
    const std::string joined = qor::harness::testing_support::joinedLines(failures[0]);
    const std::size_t afterFirst = joined.find(" | ");
    ASSERT_NE(afterFirst, std::string::npos) << joined;
    EXPECT_EQ(joined.substr(afterFirst + 3, c.lines.size()), c.lines);
  }
}

// One SIGCHLD can stand for several ended children, so the handler loops until waitpid returns 0
// (none ended yet) or -1 (none left). That last call sets errno, which is put back because the
// handler may interrupt code about to read its own.
void reapEveryChild(int /*signal*/) {
  const int savedErrno = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = savedErrno;
}

// What a test may do with SIGCHLD, a server's habits: the child's end is read all the same, and
// the test's disposition is the one the statement runs with and the one left after the check.
TEST_F(DeathCheckTest, TheChildsEndIsReadWhateverTheTestDoesWithSigchld) {
  struct Disposition {
    const char* name;
    void (*handler)(int);
    int flags;
  };
  // Three ways for a plain waitpid to miss the status: with SIG_IGN or SA_NOCLDWAIT the system
  // discards it, and the reaping handler may collect it first.
  for (const Disposition& d :
       {Disposition{"ignored", SIG_IGN, 0}, Disposition{"no zombies wanted", SIG_DFL, SA_NOCLDWAIT},
        Disposition{"a handler that reaps every child", reapEveryChild, SA_RESTART}}) {
    SCOPED_TRACE(d.name);
    struct sigaction wanted {};
    wanted.sa_handler = d.handler;
    wanted.sa_flags = d.flags;
    sigemptyset(&wanted.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGCHLD, &wanted, &before), 0);
    // Six checks, of which the two in the middle fail on purpose. The last one asks for the
    // disposition inside the child, whose memory is not the test's, so the answer comes out as
    // exit status 5 or 6.
    const std::vector<std::string> lines = failureLinesOf([&] {
      QOR_CHK_DIES(std::abort(), "");
      QOR_CHK_EXITS(complainAndExit(3), 3, "radar is off");
      QOR_CHK_EXITS(_exit(0), 0, "");
      // Fails on purpose: together with the check before it, this shows that a real 0 is told from
      // a real 3, and that a lost status is not taken for success.
      QOR_CHK_EXITS(_exit(3), 0, "");
      QOR_CHK_DIES(std::exit(0), "");
      // The statement has the test's disposition.
      QOR_CHK_EXITS(
          _exit(sigaction(SIGCHLD, nullptr, &wanted) == 0 && wanted.sa_handler == d.handler ? 5
                                                                                            : 6),
          5, "");
    });
    struct sigaction after {};
    // One call reads what the checks left and restores the earlier disposition. It comes before
    // the assertions, so a failed one cannot leave this row's handler to later tests.
    sigaction(SIGCHLD, &before, &after);
    EXPECT_EQ(after.sa_handler, d.handler);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0].find(" | the child's end was exit status 3 | "), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(" | the child's end was exit status 0 | "), std::string::npos)
        << lines[1];
  }
}

}  // namespace
