// Checks that must not compile: each QOR_REFUSED_CASE compares two character pointers (a string
// literal and a character array among them), which compares addresses. CTest compiles each case
// and passes when the compiler refuses it with the check's message.
#include <string>

#include "qor/harness/test.hpp"

namespace {

[[maybe_unused]] void refused() {
  const std::string s = "-x";
  [[maybe_unused]] const char* p = s.c_str();
  [[maybe_unused]] const char* q = "-x";
  [[maybe_unused]] char buffer[4] = "-x";
  [[maybe_unused]] const wchar_t* wide = L"-x";
#if QOR_REFUSED_CASE == 1
  QOR_CHK(p == "-x");
#elif QOR_REFUSED_CASE == 2
  QOR_CHK("-x" != p);
#elif QOR_REFUSED_CASE == 3
  QOR_REQUIRE(p == q);
#elif QOR_REFUSED_CASE == 4
  QOR_CHK(buffer == "-x");
#elif QOR_REFUSED_CASE == 5
  QOR_CHK(wide == L"-x");
#elif QOR_REFUSED_CASE == 6
  QOR_CHK(p < q);
#else
  // The forms the message proposes compile.
  QOR_CHK(std::string_view(p) == "-x");
  QOR_CHK(static_cast<const void*>(p) != static_cast<const void*>(q));
  QOR_CHK(p != nullptr);
#endif
}

}  // namespace
