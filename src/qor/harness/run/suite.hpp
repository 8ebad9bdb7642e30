// Suites and tests declared at namespace scope. A suite is constant-initialised and links
// itself into the program's list of suites during static initialisation; each test links
// itself to the tail of its suite, so the tests of one file keep their source order.
// Registration allocates nothing. A test of the macros is constant-initialised, and its
// registration is one out-of-line call that is handed the test alone: the one function that
// initialises a file's tests then stays cheap to analyse for the compiler, whose points-to
// analysis grew with the square of the tests while each call was also handed the suite. Neither
// construct keeps a frame: their code runs as part of the module that declares them.
#pragma once

#include <string_view>

#include "qor/runtime/frames.hpp"

namespace qor::harness {

using StepFunction = void (*)();

class TestCase;

class Suite {
 public:
  constexpr Suite(std::string_view suiteName, StepFunction setupStep, const char* sourceFile = "",
                  int sourceLine = 0) noexcept
      : name_(suiteName), setup_(setupStep), file_(sourceFile), line_(sourceLine) {}
  Suite(const Suite&) = delete;
  Suite& operator=(const Suite&) = delete;

  constexpr std::string_view name() const noexcept { return name_; }
  // Runs before each selected test's body, inside its exception capture; may be null.
  constexpr StepFunction setup() const noexcept { return setup_; }
  // The source file and line that define the suite.
  constexpr const char* file() const noexcept { return file_; }
  constexpr int line() const noexcept { return line_; }
  constexpr const TestCase* firstTest() const noexcept { return first_; }
  // The suite registered after this one, in registration order.
  constexpr const Suite* nextRegistered() const noexcept { return nextRegistered_; }

  // Links the test behind the suite's last one, and the suite into the program's list.
  void append(TestCase& test) noexcept;
  // Links the suite into the program's list once.
  void registerSuite() noexcept;

 private:
  std::string_view name_;
  StepFunction setup_;
  const char* file_;
  int line_;
  TestCase* first_ = nullptr;
  TestCase* last_ = nullptr;
  Suite* nextRegistered_ = nullptr;
  bool registered_ = false;
};

// The program's suites in registration order (static initialisation order, which is source
// order within a file and unspecified across files; runAllSuites sorts them).
struct SuiteList {
  Suite* first = nullptr;
  Suite* last = nullptr;
};
QOR_CONSTINIT_BEGIN_
inline constinit SuiteList registeredSuites;
QOR_CONSTINIT_END_

// Chooses the constructor of a test that a TestRegistration links into its suite later.
struct RegisteredLater {};

// A test's name and, optionally, its tags as written: "[fast][io]" (see QOR_TEST).
struct NameAndTags {
  std::string_view name;
  std::string_view tags{};
};

// A skipped test's reason and, optionally, its tags.
struct SkipAndTags {
  const char* reason;
  std::string_view tags{};
};

class TestCase {
 public:
  // Links itself into the suite; the suite must outlive it.
  TestCase(Suite& suite, std::string_view testName, StepFunction testBody,
           const char* sourceFile = "", int sourceLine = 0,
           const char* skipReason = nullptr) noexcept
      : TestCase(suite, NameAndTags{testName}, testBody, sourceFile, sourceLine, skipReason) {}
  TestCase(Suite& suite, NameAndTags nameAndTags, StepFunction testBody, const char* sourceFile,
           int sourceLine, const char* skipReason = nullptr) noexcept;
  TestCase(Suite& suite, std::string_view testName, StepFunction testBody, const char* sourceFile,
           int sourceLine, SkipAndTags skip) noexcept
      : TestCase(suite, NameAndTags{testName, skip.tags}, testBody, sourceFile, sourceLine,
                 skip.reason) {}
  // Records the test, at compile time when the arguments allow it, without linking it.
  constexpr TestCase(RegisteredLater /*unused*/, Suite& suite, NameAndTags nameAndTags,
                     StepFunction testBody, const char* sourceFile = "", int sourceLine = 0,
                     const char* skipReason = nullptr) noexcept
      : suite_(&suite),
        name_(nameAndTags.name),
        body_(testBody),
        file_(sourceFile),
        line_(sourceLine),
        skipReason_(skipReason),
        tags_(nameAndTags.tags) {}
  constexpr TestCase(RegisteredLater later, Suite& suite, std::string_view testName,
                     StepFunction testBody, const char* sourceFile, int sourceLine,
                     SkipAndTags skip) noexcept
      : TestCase(later, suite, NameAndTags{testName, skip.tags}, testBody, sourceFile, sourceLine,
                 skip.reason) {}
  TestCase(const TestCase&) = delete;
  TestCase& operator=(const TestCase&) = delete;

  std::string_view name() const noexcept { return name_; }
  StepFunction body() const noexcept { return body_; }
  // The source file and line that declare the test.
  const char* file() const noexcept { return file_; }
  int line() const noexcept { return line_; }
  // Why the test is registered as skipped, or null: a skipped test's body never runs.
  const char* skipReason() const noexcept { return skipReason_; }
  // The tags as written, "[fast][io]"; empty for none.
  std::string_view tags() const noexcept { return tags_; }
  const TestCase* next() const noexcept { return next_; }

  // Links the test behind its suite's last one; once, for a test made RegisteredLater.
  void registerTest() noexcept;

 private:
  friend class Suite;
  Suite* suite_;
  std::string_view name_;
  StepFunction body_;
  const char* file_;
  int line_;
  const char* skipReason_;
  std::string_view tags_;
  TestCase* next_ = nullptr;
};

// Registers a suite during static initialisation, whether or not it has tests.
struct SuiteRegistration {
  explicit SuiteRegistration(Suite& suite) noexcept { suite.registerSuite(); }
};

// Registers during static initialisation a test made RegisteredLater, or a group of them that
// registers itself through registerTests().
struct TestRegistration {
  explicit TestRegistration(TestCase& test) noexcept { test.registerTest(); }
  template <class Tests>
  explicit TestRegistration(Tests& tests) noexcept {
    tests.registerTests();
  }
};

}  // namespace qor::harness

#define QOR_CONCAT_INNER_(a, b) a##b
#define QOR_CONCAT_(a, b) QOR_CONCAT_INNER_(a, b)

// Registration runs while the program starts, by design: Clang's -Wglobal-constructors, which a
// strict user may turn on, is quiet around the objects that register.
#if defined(__clang__)
#define QOR_REGISTRATION_BEGIN_ \
  _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Wglobal-constructors\"")
#define QOR_REGISTRATION_END_ _Pragma("clang diagnostic pop")
#else
#define QOR_REGISTRATION_BEGIN_
#define QOR_REGISTRATION_END_
#endif

// Defines the suite object `variable` named `suiteName`; the braces that follow are its setup
// step:  QOR_SUITE(radarLock, "radar_lock") { QOR_AT(init()); }
// The object has external linkage, so other files can add tests after QOR_SUITE_EXTERN.
// It is declared extern first, as QOR_SUITE_EXTERN declares it elsewhere.
#define QOR_SUITE(variable, suiteName)                                                           \
  static void QOR_CONCAT_(variable, Setup_)();                                                   \
  extern ::qor::harness::Suite variable;                                                         \
  QOR_CONSTINIT_BEGIN_                                                                           \
  constinit ::qor::harness::Suite variable{suiteName, &QOR_CONCAT_(variable, Setup_), __FILE__,  \
                                           __LINE__};                                            \
  QOR_CONSTINIT_END_                                                                             \
  QOR_REGISTRATION_BEGIN_                                                                        \
  static const ::qor::harness::SuiteRegistration QOR_CONCAT_(variable, Registration_){variable}; \
  QOR_REGISTRATION_END_                                                                          \
  static void QOR_CONCAT_(variable, Setup_)()

// Declares, in another file, a suite defined once with QOR_SUITE:  QOR_SUITE_EXTERN(radarLock);
#define QOR_SUITE_EXTERN(variable) extern ::qor::harness::Suite variable

// Declares a test of the suite `variable`; the braces that follow are its body:
//   QOR_TEST(radarLock, "lock from 0 degrees") { ... }
//   QOR_TEST(radarLock, "lock under noise", "[slow][noise]") { ... }
// The optional last argument gives the test's tags, each in brackets (QORTEST_TAGS selects by
// them; a tag that begins with "." hides the test). Each test's names come from __COUNTER__, so
// several tests may stand on one line.
#define QOR_TEST(variable, ...) \
  QOR_TEST_WITH_ID_(variable, QOR_CONCAT_(qorTestBody, __COUNTER__), __VA_ARGS__)
#define QOR_TEST_WITH_ID_(variable, body, ...)                        \
  static void body();                                                 \
  QOR_CONSTINIT_BEGIN_                                                \
  static constinit ::qor::harness::TestCase QOR_CONCAT_(body, Case_){ \
      ::qor::harness::RegisteredLater{},                              \
      variable,                                                       \
      ::qor::harness::NameAndTags{__VA_ARGS__},                       \
      &body,                                                          \
      __FILE__,                                                       \
      __LINE__};                                                      \
  QOR_CONSTINIT_END_                                                  \
  QOR_REGISTRATION_BEGIN_                                             \
  static const ::qor::harness::TestRegistration QOR_CONCAT_(          \
      body, Registration_){QOR_CONCAT_(body, Case_)};                 \
  QOR_REGISTRATION_END_                                               \
  static void body()

// Declares a test registered as skipped: it is reported SKIPPED with the reason, and its body,
// which still compiles, never runs. Tags may follow the reason, as for QOR_TEST.
#define QOR_SKIPPED_TEST(variable, testName, ...) \
  QOR_SKIPPED_TEST_WITH_ID_(variable, testName, QOR_CONCAT_(qorTestBody, __COUNTER__), __VA_ARGS__)
#define QOR_SKIPPED_TEST_WITH_ID_(variable, testName, body, ...)                              \
  static void body();                                                                         \
  QOR_CONSTINIT_BEGIN_                                                                        \
  static constinit ::qor::harness::TestCase QOR_CONCAT_(body, Case_){                         \
      ::qor::harness::RegisteredLater{},       variable, testName, &body, __FILE__, __LINE__, \
      ::qor::harness::SkipAndTags{__VA_ARGS__}};                                              \
  QOR_CONSTINIT_END_                                                                          \
  QOR_REGISTRATION_BEGIN_                                                                     \
  static const ::qor::harness::TestRegistration QOR_CONCAT_(                                  \
      body, Registration_){QOR_CONCAT_(body, Case_)};                                         \
  QOR_REGISTRATION_END_                                                                       \
  static void body()
