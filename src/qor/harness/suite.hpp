// Suites and tests declared at namespace scope. A suite is constant-initialised; each test
// links itself to the tail of its suite during static initialisation, so a suite's tests run
// in source order, and registration allocates nothing. Neither construct keeps a frame: their
// code runs as part of the module that declares them.
#pragma once

#include <string_view>

namespace qor::harness {

using StepFunction = void (*)();

class TestCase;

class Suite {
 public:
  constexpr Suite(std::string_view name, StepFunction setup) noexcept
      : name_(name), setup_(setup) {}
  Suite(const Suite&) = delete;
  Suite& operator=(const Suite&) = delete;

  constexpr std::string_view name() const noexcept { return name_; }
  // Runs before each selected test's body, inside its exception capture; may be null.
  constexpr StepFunction setup() const noexcept { return setup_; }
  constexpr const TestCase* firstTest() const noexcept { return first_; }

  // Links the test behind the suite's last one.
  void append(TestCase& test) noexcept;

 private:
  std::string_view name_;
  StepFunction setup_;
  TestCase* first_ = nullptr;
  TestCase* last_ = nullptr;
};

class TestCase {
 public:
  // Links itself into the suite; the suite must outlive it.
  TestCase(Suite& suite, std::string_view name, StepFunction body) noexcept;
  TestCase(const TestCase&) = delete;
  TestCase& operator=(const TestCase&) = delete;

  std::string_view name() const noexcept { return name_; }
  StepFunction body() const noexcept { return body_; }
  const TestCase* next() const noexcept { return next_; }

 private:
  friend class Suite;
  std::string_view name_;
  StepFunction body_;
  TestCase* next_ = nullptr;
};

inline void Suite::append(TestCase& test) noexcept {
  if (last_ == nullptr) {
    first_ = &test;
  } else {
    last_->next_ = &test;
  }
  last_ = &test;
}

inline TestCase::TestCase(Suite& suite, std::string_view name, StepFunction body) noexcept
    : name_(name), body_(body) {
  suite.append(*this);
}

}  // namespace qor::harness

#define QOR_CONCAT_INNER_(a, b) a##b
#define QOR_CONCAT_(a, b) QOR_CONCAT_INNER_(a, b)

// Declares the suite object `variable` named `suiteName`; the braces that follow are its setup
// step:  QOR_SUITE(radarLock, "radar_lock") { QOR_AT(init()); }
#define QOR_SUITE(variable, suiteName)                                                        \
  static void QOR_CONCAT_(variable, Setup_)();                                                \
  static constinit ::qor::harness::Suite variable{suiteName, &QOR_CONCAT_(variable, Setup_)}; \
  static void QOR_CONCAT_(variable, Setup_)()

// Declares a test of the suite `variable`; the braces that follow are its body:
//   QOR_TEST(radarLock, "lock from 0 degrees") { ... }
#define QOR_TEST(variable, testName) \
  QOR_TEST_WITH_ID_(variable, testName, QOR_CONCAT_(qorTestBody, __LINE__))
#define QOR_TEST_WITH_ID_(variable, testName, body)                                    \
  static void body();                                                                  \
  static ::qor::harness::TestCase QOR_CONCAT_(body, Case_){variable, testName, &body}; \
  static void body()
