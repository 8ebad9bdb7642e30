// The replaced global allocation functions: every operator new of a program that links
// qor::out_of_memory_stop allocates here, and a refusal it cannot do without ends in the
// out-of-memory stop instead of std::bad_alloc. The nothrow forms keep their contract and return
// null, because their callers (libstdc++'s temporary buffers, for one) fall back to working with
// less.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "qor/runtime/detail/memory.hpp"

// AddressSanitizer and ThreadSanitizer keep their own operator new/delete (their checks live
// there, and ASan reports a refused allocation before we could): under them this file is empty.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QOR_SANITIZER_OWNS_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QOR_SANITIZER_OWNS_NEW 1
#endif
#endif

#ifndef QOR_SANITIZER_OWNS_NEW

namespace {

void* allocateOrStop(std::size_t size) {
  for (;;) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
      return p;
    }
    // An installed new_handler gets its chance to free memory, as the standard asks.
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      qor::runtime::raiseOutOfMem();
    }
    handler();
  }
}

void* allocateAlignedOrNull(std::size_t size, std::align_val_t alignment) noexcept {
  // posix_memalign wants a multiple of sizeof(void*).
  std::size_t align = static_cast<std::size_t>(alignment);
  if (align < sizeof(void*)) {
    align = sizeof(void*);
  }
  void* p = nullptr;
  return posix_memalign(&p, align, size == 0 ? 1 : size) == 0 ? p : nullptr;
}

void* allocateAlignedOrStop(std::size_t size, std::align_val_t alignment) {
  for (;;) {
    if (void* p = allocateAlignedOrNull(size, alignment)) {
      return p;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      qor::runtime::raiseOutOfMem();
    }
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrStop(size); }
void* operator new[](std::size_t size) { return allocateOrStop(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateAlignedOrStop(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateAlignedOrStop(size, alignment);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAlignedOrNull(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAlignedOrNull(size, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#endif  // QOR_SANITIZER_OWNS_NEW
