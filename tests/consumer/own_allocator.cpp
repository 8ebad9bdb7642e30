// A program that links qor::text and qor::runtime but not the out-of-memory stop keeps its own
// operator new and the signal dispositions it started with: linking a library changes neither.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "qor/runtime/frames.hpp"
#include "qor/text/formatfloat.hpp"

namespace {
std::size_t allocations = 0;
}

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static std::string longFloatText() {
  QOR_FRAME();
  // Longer than any small-string buffer, so the append must allocate.
  return qor::text::toString(123456789.125) + std::string(64, '0');
}

int main() {
  const std::size_t before = allocations;
  const std::string text = longFloatText();
  struct sigaction segv {};
  sigaction(SIGSEGV, nullptr, &segv);
  const bool ownAllocator = allocations > before;
  const bool defaultDisposition = segv.sa_handler == SIG_DFL;
  std::printf("own allocator: %s\ndefault SIGSEGV disposition: %s\n", ownAllocator ? "yes" : "no",
              defaultDisposition ? "yes" : "no");
  return ownAllocator && defaultDisposition ? 0 : 1;
}
