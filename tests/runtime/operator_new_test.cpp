// The replaced allocation functions are the ones this executable uses: every form of operator
// new resolves inside the executable, not in libstdc++. Under the sanitizers ASan keeps its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

// Gives the path of the loaded object, executable or shared library, that contains address. A
// failed lookup gives an empty string.
std::string objectHolding(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

// An anchor that is certain to lie in this executable; its path is what the others are compared
// with.
void localFunction() {}

TEST(OperatorNew, EveryFormIsDefinedInThisExecutable) {
#ifdef QOR_SANITIZE
  GTEST_SKIP() << "ASan keeps its own operator new, so the replacement is not built";
#endif
  // Each static_cast selects one overload, since the bare name is ambiguous. The address taken is
  // the one the program really calls, after the linker has chosen between competing definitions.
  const std::vector<std::pair<const char*, const void*>> forms = {
      {"new", reinterpret_cast<const void*>(static_cast<void* (*)(std::size_t)>(&::operator new))},
      {"new[]",
       reinterpret_cast<const void*>(static_cast<void* (*)(std::size_t)>(&::operator new[]))},
      {"new nothrow",
       reinterpret_cast<const void*>(
           static_cast<void* (*)(std::size_t, const std::nothrow_t&) noexcept>(&::operator new))},
      {"new aligned", reinterpret_cast<const void*>(
                          static_cast<void* (*)(std::size_t, std::align_val_t)>(&::operator new))},
      {"new[] aligned nothrow",
       reinterpret_cast<const void*>(
           static_cast<void* (*)(std::size_t, std::align_val_t, const std::nothrow_t&) noexcept>(
               &::operator new[]))},
      {"delete",
       reinterpret_cast<const void*>(static_cast<void (*)(void*) noexcept>(&::operator delete))},
      {"delete aligned",
       reinterpret_cast<const void*>(
           static_cast<void (*)(void*, std::align_val_t) noexcept>(&::operator delete))},
  };
  const std::string self = objectHolding(reinterpret_cast<const void*>(&localFunction));
  // Without this, a lookup that fails for both sides would compare empty with empty and pass.
  ASSERT_FALSE(self.empty());
  for (const auto& [form, address] : forms) {
    EXPECT_EQ(objectHolding(address), self) << "operator " << form;
  }
}

TEST(OperatorNew, NothrowFormsReportARefusalWithNull) {
#ifdef QOR_SANITIZE
  GTEST_SKIP() << "ASan's own allocator reports an impossible size instead of returning null";
#endif
  // Half the address range, 2^63 - 1 where size_t has 64 bits. volatile keeps the compiler from
  // seeing the constant and warning about it or folding the call away.
  volatile std::size_t impossible = ~std::size_t{0} / 2;
  EXPECT_EQ(::operator new(impossible, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](impossible, std::align_val_t{64}, std::nothrow), nullptr);
}

TEST(OperatorNew, AlignedFormsHonourTheAlignment) {
  for (const std::size_t alignment :
       {std::size_t{1}, std::size_t{16}, std::size_t{64}, std::size_t{4096}}) {
    // 24 is no multiple of 16, 64 or 4096, so the size alone cannot bring about the alignment. The
    // matching delete must be given the same alignment.
    void* p = ::operator new (24, std::align_val_t{alignment});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u) << alignment;
    ::operator delete (p, std::align_val_t{alignment});
  }
}

}  // namespace
