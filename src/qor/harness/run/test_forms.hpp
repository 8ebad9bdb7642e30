// The test forms beyond QOR_TEST: a test with a fixture, and one test per type.
//
// QOR_TEST_F(suite, Fixture, "name") { ... }, or with tags QOR_TEST_F(suite, Fixture, "name",
// "[tag]") { ... }: a fresh Fixture for each run of the body (each path
// of its sections); its constructor is the setup, its destructor the teardown, and its public and
// protected members are in scope in the body. A failed check in either is a failure of the test,
// an exception from the constructor too; a destructor that may throw must say noexcept(false),
// as C++ ends the program otherwise. The suite's own setup step runs first, as for any test.
//
// QOR_TEST_TYPES(suite, "name", T, int, long, std::string) { ... T ... }: one test per type,
// named "name<int>", "name<long>", "name<std::string>" after the types as written. The name must
// be a string literal. QOR_TEST_TYPES_TAGGED(suite, "name", "[tag]", T, int, long) { ... } gives
// every one of those tests the tags.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "qor/harness/run/suite.hpp"

namespace qor::harness {

// Marks a fixture's teardown: a failed QOR_REQUIRE in a destructor reports without throwing.
class FixtureTeardown {
 public:
  FixtureTeardown() = default;
  ~FixtureTeardown();
  FixtureTeardown(const FixtureTeardown&) = delete;
  FixtureTeardown& operator=(const FixtureTeardown&) = delete;
  // The body is done: what runs next is the fixture's destructor.
  void begin() noexcept;

 private:
  bool begun_ = false;
};

template <class Test>
void runFixtureTest() {
  FixtureTeardown teardown;
  Test test;
  test.qorTestBody();
  teardown.begin();
}

// The names of typed tests, made at compile time from the test's name and the types as written:
// the text is cut at its top-level commas, outside brackets of every kind.
template <std::size_t TextSize, std::size_t Count>
struct TypedTestNames {
  char text[TextSize]{};
  std::size_t offsets[Count]{};
  std::size_t lengths[Count]{};

  constexpr TypedTestNames(std::string_view base, std::string_view types) noexcept {
    std::size_t written = 0;
    std::size_t start = 0;
    for (std::size_t index = 0; index < Count; ++index) {
      int depth = 0;
      std::size_t end = start;
      while (end < types.size() && (types[end] != ',' || depth != 0)) {
        const char c = types[end];
        depth += c == '<' || c == '(' || c == '[' || c == '{' ? 1 : 0;
        depth -= c == '>' || c == ')' || c == ']' || c == '}' ? 1 : 0;
        ++end;
      }
      std::string_view type = types.substr(start, end - start);
      while (!type.empty() && type.front() == ' ') {
        type.remove_prefix(1);
      }
      while (!type.empty() && type.back() == ' ') {
        type.remove_suffix(1);
      }
      offsets[index] = written;
      for (const std::string_view piece :
           {base, std::string_view("<"), type, std::string_view(">")}) {
        for (const char c : piece) {
          text[written++] = c;
        }
      }
      lengths[index] = written - offsets[index];
      start = end + 1;
    }
  }
  constexpr std::string_view name(std::size_t index) const noexcept {
    return {text + offsets[index], lengths[index]};
  }
};

template <class... Types>
inline constexpr std::size_t TypeCount = sizeof...(Types);

template <std::size_t Count, std::size_t BaseSize, std::size_t TypesSize>
constexpr auto typedTestNames(const char (&base)[BaseSize], const char (&types)[TypesSize]) {
  return TypedTestNames<Count*(BaseSize + 1) + TypesSize, Count>(
      std::string_view(base, BaseSize - 1), std::string_view(types, TypesSize - 1));
}

// One test per type, each running Body<Type>::run, made at compile time; a TestRegistration
// registers them in the order of the types.
template <template <class> class Body, class... Types>
class TypedTests {
 public:
  template <class Names>
  constexpr TypedTests(Suite& suite, const Names& caseNames, const char* file, int line,
                       std::string_view tags = {}) noexcept
      : TypedTests(suite, caseNames, file, line, tags, std::index_sequence_for<Types...>{}) {}

  void registerTests() noexcept {
    for (TestCase& test : cases_) {
      test.registerTest();
    }
  }

 private:
  template <class Names, std::size_t... I>
  constexpr TypedTests(Suite& suite, const Names& caseNames, const char* file, int line,
                       std::string_view tags, std::index_sequence<I...> /*unused*/) noexcept
      : cases_{TestCase(RegisteredLater{}, suite, NameAndTags{caseNames.name(I), tags},
                        &Body<Types>::run, file, line)...} {}

  TestCase cases_[sizeof...(Types)];
};

}  // namespace qor::harness

#define QOR_TEST_F(variable, Fixture, ...) \
  QOR_TEST_F_WITH_ID_(variable, Fixture, QOR_CONCAT_(qorFixtureTest, __COUNTER__), __VA_ARGS__)
#define QOR_TEST_F_WITH_ID_(variable, Fixture, id, ...)                         \
  namespace {                                                                   \
  struct id : Fixture {                                                         \
    void qorTestBody();                                                         \
  };                                                                            \
  }                                                                             \
  static void QOR_CONCAT_(id, Run_)() { ::qor::harness::runFixtureTest<id>(); } \
  QOR_CONSTINIT_BEGIN_                                                          \
  static constinit ::qor::harness::TestCase QOR_CONCAT_(id, Case_){             \
      ::qor::harness::RegisteredLater{},                                        \
      variable,                                                                 \
      ::qor::harness::NameAndTags{__VA_ARGS__},                                 \
      &QOR_CONCAT_(id, Run_),                                                   \
      __FILE__,                                                                 \
      __LINE__};                                                                \
  QOR_CONSTINIT_END_                                                            \
  QOR_REGISTRATION_BEGIN_                                                       \
  static const ::qor::harness::TestRegistration QOR_CONCAT_(                    \
      id, Registration_){QOR_CONCAT_(id, Case_)};                               \
  QOR_REGISTRATION_END_                                                         \
  void id::qorTestBody()

#define QOR_TEST_TYPES(variable, testName, T, ...)                                           \
  QOR_TEST_TYPES_WITH_ID_(variable, testName, "", T, QOR_CONCAT_(qorTypedTest, __COUNTER__), \
                          __VA_ARGS__)
#define QOR_TEST_TYPES_TAGGED(variable, testName, tags, T, ...)                                \
  QOR_TEST_TYPES_WITH_ID_(variable, testName, tags, T, QOR_CONCAT_(qorTypedTest, __COUNTER__), \
                          __VA_ARGS__)
#define QOR_TEST_TYPES_WITH_ID_(variable, testName, tags, T, id, ...)                             \
  namespace {                                                                                     \
  template <class T>                                                                              \
  struct id {                                                                                     \
    static void run();                                                                            \
  };                                                                                              \
  constexpr auto QOR_CONCAT_(id, Names_) =                                                        \
      ::qor::harness::typedTestNames<::qor::harness::TypeCount<__VA_ARGS__>>(testName,            \
                                                                             #__VA_ARGS__);       \
  QOR_CONSTINIT_BEGIN_                                                                            \
  constinit ::qor::harness::TypedTests<id, __VA_ARGS__> QOR_CONCAT_(id, Cases_){                  \
      variable, QOR_CONCAT_(id, Names_), __FILE__, __LINE__, tags};                               \
  QOR_CONSTINIT_END_                                                                              \
  QOR_REGISTRATION_BEGIN_                                                                         \
  const ::qor::harness::TestRegistration QOR_CONCAT_(id, Registration_){QOR_CONCAT_(id, Cases_)}; \
  QOR_REGISTRATION_END_                                                                           \
  }                                                                                               \
  template <class T>                                                                              \
  void id<T>::run()
