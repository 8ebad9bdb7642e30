// Exit statuses that must not compile: QOR_CHK_EXITS wants a whole number, and a fraction or a
// text is no exit status. CTest compiles each QOR_REFUSED_CASE and passes when the compiler
// refuses it with the check's message.
#include <unistd.h>

#include "qor/harness/test.hpp"

namespace {

enum class Ending { Clean = 0, Jammed = 3 };

[[maybe_unused]] void refused() {
#if QOR_REFUSED_CASE == 1
  QOR_CHK_EXITS(_exit(3), 3.0, "");
#elif QOR_REFUSED_CASE == 2
  QOR_REQUIRE_EXITS(_exit(3), "3", "");
#else
  // Every integer type and an enumeration compile.
  QOR_CHK_EXITS(_exit(3), 3, "");
  QOR_CHK_EXITS(_exit(3), 3U, "");
  QOR_CHK_EXITS(_exit(3), static_cast<unsigned char>(3), "");
  QOR_CHK_EXITS(_exit(3), 3LL, "");
  QOR_REQUIRE_EXITS(_exit(3), Ending::Jammed, "");
#endif
}

}  // namespace
