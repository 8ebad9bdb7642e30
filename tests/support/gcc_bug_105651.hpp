// GCC 12 at -O3 warns falsely with -Wrestrict on "literal" + std::string&& inside libstdc++
// (GCC bug 105651). Wrap a statement holding such a concatenation in these two macros; other
// compilers see nothing.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define QOR_GCC_BUG_105651_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define QOR_GCC_BUG_105651_END _Pragma("GCC diagnostic pop")
#else
#define QOR_GCC_BUG_105651_BEGIN
#define QOR_GCC_BUG_105651_END
#endif
