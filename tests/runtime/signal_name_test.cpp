// The one table of signal names: the signals a test's process or a death check's child most
// often ends by, the ones no former text knew (SIGUSR1), and numbers that name nothing.
#include "qor/runtime/detail/signal_name.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <string>

namespace {

using qor::runtime::signalName;

TEST(SignalNameTest, NamesTheSignalsAndNothingElse) {
  struct Case {
    int signal;
    const char* name;  // null: no name
  };
  const Case cases[] = {
      {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"},
      {SIGUSR1, "SIGUSR1"}, {SIGPIPE, "SIGPIPE"}, {SIGCHLD, "SIGCHLD"}, {SIGPOLL, "SIGPOLL"},
      {0, nullptr},         {-1, nullptr},        {SIGRTMIN, nullptr},  {SIGRTMAX + 1, nullptr},
      {1000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    if (c.name == nullptr) {
      EXPECT_EQ(signalName(c.signal), nullptr);
    } else {
      ASSERT_NE(signalName(c.signal), nullptr);
      EXPECT_STREQ(signalName(c.signal), c.name);
    }
  }
}

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
// Every number the C library names, the table names alike, and no other.
TEST(SignalNameTest, AgreesWithTheCLibrary) {
  for (int signal = -1; signal <= SIGRTMAX + 1; ++signal) {
    SCOPED_TRACE(signal);
    const char* abbreviation = ::sigabbrev_np(signal);
    if (abbreviation == nullptr) {
      EXPECT_EQ(signalName(signal), nullptr);
    } else {
      ASSERT_NE(signalName(signal), nullptr);
      EXPECT_EQ(signalName(signal), "SIG" + std::string(abbreviation));
    }
  }
}
#endif

}  // namespace
