// The values suite: one check per kind of operand, so that a failure shows how each kind of
// value is written; and the expressions whose text is hard to split.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "on_purpose.hpp"
#include "qor/harness/test.hpp"
#include "shelf.hpp"

QOR_SUITE(valuesSuite, "values") {}

QOR_TEST(valuesSuite, "numbers") {
  const int count = pick(-3, 3);
  const unsigned long long big = pick(18446744073709551615ULL, 1ULL);
  const double rate = pick(0.5, 0.1 + 0.2);
  const float ratio = pick(0.25F, 0.75F);
  QOR_CHK(count < 0U);
  QOR_CHK(big == std::numeric_limits<unsigned long long>::max());
  QOR_CHK(rate == 0.5);
  QOR_CHK(ratio <= 0.5F);
  QOR_CHK(std::numeric_limits<int>::max() == pick(2147483647, 7));
}

QOR_TEST(valuesSuite, "bool, characters and strings") {
  const bool ready = pick(true, false);
  const char letter = pick('x', '\n');
  const char32_t rune = pick(U'\u00e9', U'\u20ac');
  const std::string word = pick(std::string("tab\there"), std::string("say \"hi\"\\\x01\xff"));
  const std::string_view view = pick(std::string_view("caf\xc3\xa9"), std::string_view("bad\xc3"));
  const char* text = pick("abc", "ab\tc");
  QOR_CHK(ready == true);
  QOR_CHK(ready);
  QOR_CHK(letter == 'x');
  QOR_CHK(rune == U'\u00e9');
  QOR_CHK(word == std::string("tab\there"));
  QOR_CHK(view == "caf\xc3\xa9");
  QOR_CHK(std::string_view(text) == "abc");
  QOR_CHK(text != nullptr && text[0] == 'a' && text[2] == 'c');
}

QOR_TEST(valuesSuite, "pointers, enums and user types") {
  int* const nothing = nullptr;
  int* const somewhere = reinterpret_cast<int*>(std::uintptr_t{0x1000});
  QOR_CHK(pick(nothing, somewhere) == nullptr);
  QOR_CHK(pick(somewhere, nothing) != nullptr);
  QOR_CHK(pick(shelf::Kind::Part, shelf::Kind::Spare) == shelf::Kind::Part);
  QOR_CHK(pick(shelf::Slot{1, 2}, shelf::Slot{3, 4}) == shelf::Slot{1, 2});
}

QOR_TEST(valuesSuite, "hard to split") {
  const double d = pick(1.5, 2.5);
  const std::variant<int, double> number = pick(4, 5);
  const int x = pick(1, 4);
  const int y = 2;
  const int z = pick(0, 2);
  QOR_CHK(static_cast<int>(d) < 2);
  QOR_CHK(std::get<int>(number) == 4);
  QOR_CHK([](int v) { return v < 3; }(x) == true);
  QOR_CHK(std::string("a == b") != pick(std::string(), std::string("a == b")));
  // The compiler reads z < (y >> 1); the text reads like a template: no operand is named.
  // clang-format off
  QOR_CHK(z<y>>1);
  // clang-format on
}
