// The forms program: every test form and check of a real suite, passing, and with
// USER_PROGRAM_FAIL set failing on purpose, so that each failure's report can be compared with a
// golden file. Sections and tables, fixtures, typed tests, skips, context lines, the checks on
// exceptions, comparisons as C++ allows them, every kind of value, matchers and QOR_CHK_FALSE.
#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "on_purpose.hpp"
#include "qor/harness/test.hpp"
#include "qor/runtime/exceptions.hpp"

namespace outside {
// A type from elsewhere, shown through a toString declared in namespace qor.
struct Reading {
  int celsius;
  bool operator==(const Reading&) const = default;
};
}  // namespace outside

namespace qor {
// The failing run of the values test shows Reading{-4} as "-4 C".
std::string toString(const outside::Reading& reading) {
  return std::to_string(reading.celsius) + " C";
}
}  // namespace qor

namespace {

// It has equality but no toString or operator<< here, so a failed check has no text from the type
// itself to show.
struct Opaque {
  std::int64_t a;
  std::int64_t b;
  bool operator==(const Opaque&) const = default;
};

struct Stack {
  std::vector<int> items;
};

// A fixture: a fresh stack for each run of a body, checked again on the way out.
class StackFixture {
 protected:
  StackFixture() { stack.items = {1, 2}; }
  // This check runs after the test body. The stack then holds 3 or 4 items, so it passes against 8
  // and fails against 1 in each failing run. Destructors are noexcept by default, so nothing
  // thrown may leave this one.
  ~StackFixture() { QOR_CHK(stack.items.size() < pick(8U, 1U)); }
  Stack stack;
};

// The void result matters to the exceptions test, where a call to it shares a conditional
// expression with a void cast.
void raiseValueError(const char* message) {
  qor::runtime::raiseExceptionEx(qor::runtime::ValueError(message), "ValueError");
}

}  // namespace

QOR_SUITE(formsSuite, "forms") {}

// The expected values hold only if the body starts again for each path through the sections: push
// then pop, push then clear, and erase each need v to be {1, 2, 3} at the top. Erasing after the
// clear would touch an empty vector.
QOR_TEST(formsSuite, "sections") {
  std::vector<int> v{1, 2, 3};
  QOR_SECTION("push") {
    v.push_back(4);
    QOR_CHK(v.size() == pick(4U, 5U));
    QOR_SECTION("then pop") {
      v.pop_back();
      QOR_CHK(v.size() == 3U);
    }
    QOR_SECTION("then clear") {
      v.clear();
      QOR_CHK(v.empty() == pick(true, false));
    }
  }
  QOR_SECTION("erase") {
    v.erase(v.begin());
    // A failed require ends the test, so the size check below it is not reached in the failing
    // run.
    QOR_REQUIRE(v.front() == pick(2, 9));
    QOR_CHK(v.size() == 2U);
  }
}

QOR_TEST(formsSuite, "table") {
  const auto [input, doubled] = QOR_TABLE(std::tuple{1, 2}, std::tuple{3, 6}, std::tuple{5, 10});
  // Only the middle row fails on purpose: 3 * 2 is 6 against 7, while the rows for 1 and 5 still
  // match. The report therefore has to tell the rows apart.
  QOR_CHK(input * 2 == pick(doubled, doubled + (input == 3 ? 1 : 0)));
}

QOR_TEST_F(formsSuite, StackFixture, "fixture") {
  stack.items.push_back(3);
  QOR_CHK(stack.items.size() == 3U);
  QOR_SECTION("grows") {
    stack.items.push_back(4);
    QOR_CHK(stack.items.back() == pick(4, 5));
  }
  QOR_SECTION("starts fresh") { QOR_CHK(stack.items.front() == 1); }
}

QOR_TEST_TYPES(formsSuite, "typed", T, int, long, std::string) {
  QOR_CHK(T{} == T{});
  // T{1} is the number 1 for int and long, but for std::string it is a one-character string
  // holding the character with code 1.
  QOR_CHK(T{} == pick(T{}, T{1}));
}

// The body would fail if it ran, so a passing run also shows that it was left out.
QOR_SKIPPED_TEST(formsSuite, "registered as skipped", "waits for the new radar") { QOR_CHK(false); }

QOR_TEST(formsSuite, "skipped inside") {
  // The skip has to leave the body at once, since the check below is false in both modes.
  if (!failOnPurpose()) {
    QOR_SKIP("no hardware here");
  }
  QOR_CHK(1 == 2);
}

QOR_TEST(formsSuite, "context") {
  const int attempt = pick(3, 4);
  QOR_INFO("reading the sensor");
  for (int probe = 0; probe < 2; ++probe) {
    QOR_CAPTURE(probe);
    // With attempt at 4, probe 0 gives 4 and passes, and probe 1 gives 5 and fails, so the report
    // should carry the value captured in the second round.
    QOR_CHK(attempt + probe < 5);
  }
}

QOR_TEST(formsSuite, "exception with context") {
  const std::string sensor = "north";
  QOR_CAPTURE(sensor);
  // The exception leaves the body outside any check, while sensor is still captured.
  if (failOnPurpose()) {
    raiseValueError("sensor lost");
  }
}

QOR_TEST(formsSuite, "exceptions") {
  // Only the message changes between the modes, not the type. The checks on type alone therefore
  // pass in both, and those that compare the message fail on purpose.
  const auto lose = [] { raiseValueError(pick("signal lost", "signal weak")); };
  const auto outOfRange = [] { throw std::out_of_range("past the end"); };
  const auto calm = [] { return pick(0, 0); };
  QOR_CHK_RAISES(lose(), qor::runtime::ValueError);
  QOR_CHK_RAISES(throw "text", const char*);
  // The thrown type is ValueError, so this passes only if the check accepts an exception through
  // its base type.
  QOR_CHK_RAISES_WITH(lose(), qor::runtime::RecoverableError, "signal lost");
  QOR_CHK_RAISES_WITH(outOfRange(), const std::out_of_range, pick("past the end", "before"));
  // A throw may stand as one operand of a conditional, which then takes the type of the other,
  // here int.
  QOR_CHK_RAISES_ANY(failOnPurpose() ? calm() : throw 7);
  QOR_CHK_NO_RAISE(failOnPurpose() ? lose() : static_cast<void>(calm()));
  QOR_REQUIRE_NO_RAISE(calm());
  QOR_REQUIRE_RAISES(lose(), qor::runtime::ValueError);
  QOR_REQUIRE_RAISES_WITH(lose(), qor::runtime::ValueError, "signal lost");
  QOR_REQUIRE_RAISES_ANY(failOnPurpose() ? calm() : throw 7);
}

QOR_TEST(formsSuite, "comparisons as C++ allows them") {
  const int* const nothing =
      pick<const int*>(nullptr, reinterpret_cast<const int*>(std::uintptr_t{0x1000}));
  // A literal 0 converts to a null pointer, but an int variable holding 0 does not. The check must
  // keep that property of the literal, or this line stops compiling.
  QOR_CHK(nothing == 0);
  QOR_CHK(nothing == NULL);
  QOR_CHK(0 == nothing);
  QOR_CHK(nothing == nullptr);
  // The result of <=> may be compared only with a literal 0, so the same care is needed here, on
  // either side of the operator.
  QOR_CHK((pick(6, 7) <=> 6) == 0);
  QOR_CHK(0 == (pick(6, 5) <=> 6));
  // Set directly before the check, because library calls in between may change errno.
  errno = pick(EINVAL, ERANGE);
  QOR_CHK(errno == EINVAL);
  QOR_CHK(pick(INT_MAX, 0) == INT_MAX);
  const double infinity = std::numeric_limits<double>::infinity();
  // Infinity minus infinity is NaN, and no comparison of NaN with a tolerance is true, so equal
  // infinities must be accepted before any subtraction.
  QOR_CHK_NEAR(pick(infinity, 0.0), infinity, 1.0);
}

QOR_TEST(formsSuite, "values") {
  const std::vector<int> numbers = pick(std::vector<int>{1, 2, 3}, std::vector<int>{1, 2});
  QOR_CHK(numbers == (std::vector<int>{1, 2, 3}));
  const std::map<std::string, int> ages = pick(std::map<std::string, int>{{"ada", 36}},
                                               std::map<std::string, int>{{"ada", 37}, {"bo", 5}});
  // Both maps hold "ada", so at does not throw in the failing run and the check compares 37 with
  // 36.
  QOR_CHK(ages.at("ada") == 36);
  QOR_CHK(ages.size() == 1U);
  QOR_CHK(std::set<char>{'a', 'b'} == pick(std::set<char>{'a', 'b'}, std::set<char>{'c'}));
  QOR_CHK(std::list<double>{0.5} == pick(std::list<double>{0.5}, std::list<double>{}));
  const std::array<int, 3> triple = pick(std::array<int, 3>{1, 2, 3}, std::array<int, 3>{3, 2, 1});
  QOR_CHK(std::span<const int>(triple).front() == 1);
  QOR_CHK(triple == (std::array<int, 3>{1, 2, 3}));
  const std::vector<int> many(40, pick(0, 7));
  QOR_CHK(many == std::vector<int>(40, 0));
  const std::optional<int> maybe = pick(std::optional<int>(4), std::optional<int>());
  QOR_CHK(maybe == std::optional<int>(4));
  QOR_CHK(pick(std::optional<int>(), std::optional<int>(2)) == std::nullopt);
  const auto one = std::pair{1, std::string("one")};
  QOR_CHK(pick(one, std::pair{2, std::string("two")}) == one);
  const auto triple3 = std::tuple{'x', 2.5, true};
  QOR_CHK(pick(triple3, std::tuple{'y', 0.1, false}) == triple3);
  QOR_CHK(pick(std::byte{0x1f}, std::byte{0xa0}) == std::byte{0x1f});
  QOR_CHK(pick(std::wstring(L"caf\u00e9"), std::wstring(L"th\u00e9")) == L"caf\u00e9");
  QOR_CHK(pick(std::u8string(u8"\u00e9t\u00e9"), std::u8string(u8"hiver")) == u8"\u00e9t\u00e9");
  // This character lies outside the basic plane and takes two char16_t units, a surrogate pair,
  // which must be joined to show it.
  QOR_CHK(pick(std::u16string(u"\U0001F600"), std::u16string(u"?")) == u"\U0001F600");
  QOR_CHK(pick(std::u32string(U"\u20ac"), std::u32string(U"$")) == U"\u20ac");
  QOR_CHK(pick(0.1F, 0.2F) == 0.1F);
  // The difference of 1e-18 is lost in a double, whose step above 1 is about 2.2e-16, so the
  // values differ only where long double is more precise.
  QOR_CHK(pick(1.0L, 1.0L + 1e-18L) == 1.0L);
  using qor::harness::Int128;
  // The cast comes before the shift, since shifting a plain int by 100 is undefined.
  const Int128 huge = static_cast<Int128>(1) << pick(100, 101);
  QOR_CHK(huge == static_cast<Int128>(1) << 100);
  QOR_CHK(pick(outside::Reading{21}, outside::Reading{-4}) == outside::Reading{21});
  QOR_CHK(pick(Opaque{1, 2}, Opaque{1, 3}) == Opaque{1, 2});
}

QOR_TEST(formsSuite, "matchers") {
  const std::string help = pick<std::string>("Usage: radar [FILTER]", "Usage: radar [FILTER]\n");
  QOR_CHK_THAT(help, Contains("Usage") && !EndsWith("\n"));
  QOR_CHK_THAT(pick("14 tests", "no tests"), Matches("[0-9]+ tests?"));
  // 0.1 + 0.2 is 0.30000000000000004, one step above 0.3, so both matchers accept it; 0.31 fails
  // both.
  QOR_CHK_THAT(pick(0.1 + 0.2, 0.31), WithinAbs(0.3, 1e-9) || WithinUlps(0.3, 2));
  const std::vector<int> rates = pick(std::vector<int>{5, -5, 45}, std::vector<int>{5, 50});
  // The wrong list fails on both sides of the &&: it has two elements instead of three, and 50 is
  // more than 45 away from 0.
  QOR_CHK_THAT(rates, UnorderedElementsAre(-5, 5, 45) && Each(WithinAbs(0, 45)));
  QOR_CHK_THAT(rates, SizeIs(3) && !Contains(0));
  QOR_CHK_THAT(pick(4, 3), Predicate([](int x) { return x % 2 == 0; }, "is even"));
  // The empty string ends the failing run here, so the last check is reached only in the normal
  // one.
  QOR_REQUIRE_THAT(pick(std::string("lock"), std::string()), !IsEmpty());
  QOR_CHK(rates.size() == pick(3U, 0U));
}

QOR_TEST(formsSuite, "false") {
  const int a = 1;
  // With b at 2, both a == b and a >= b are false, as required; with b at 1, both become true. The
  // require then ends the test before the last check.
  const int b = pick(2, 1);
  QOR_CHK_FALSE(a == b);
  QOR_CHK_FALSE(std::string("radar").empty() || pick(false, true));
  QOR_REQUIRE_FALSE(a >= b);
  QOR_CHK(b == 2);
}
