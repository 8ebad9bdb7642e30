// Registration: a suite links into the program's list of suites once, and a test behind its
// suite's last test. Out of line, so that a file of many tests compiles one call per test.
#include "qor/harness/run/suite.hpp"

namespace qor::harness {

void Suite::registerSuite() noexcept {
  if (registered_) {
    return;
  }
  registered_ = true;
  if (registeredSuites.last == nullptr) {
    registeredSuites.first = this;
  } else {
    registeredSuites.last->nextRegistered_ = this;
  }
  registeredSuites.last = this;
}

void Suite::append(TestCase& test) noexcept {
  registerSuite();
  if (last_ == nullptr) {
    first_ = &test;
  } else {
    last_->next_ = &test;
  }
  last_ = &test;
}

TestCase::TestCase(Suite& suite, NameAndTags nameAndTags, StepFunction testBody,
                   const char* sourceFile, int sourceLine, const char* skipReason) noexcept
    : TestCase(RegisteredLater{}, suite, nameAndTags, testBody, sourceFile, sourceLine,
               skipReason) {
  registerTest();
}

void TestCase::registerTest() noexcept { suite_->append(*this); }

}  // namespace qor::harness
