// The frame stack: every procedure of the system links a Frame into a thread-local intrusive
// list on entry and unlinks it on exit, so tracebacks can name each pending call. Pushing and
// popping allocate nothing; the call-depth test is one comparison.
#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qor/runtime/detail/call_depth.hpp"

// Around a constinit declaration in a header, for a user who turns on Clang's -Weverything less
// -Wpre-c++20-compat: Clang 14 files its note that constinit is new in C++20 under -Wc++20-compat
// instead (misfiled; later versions file it under -Wpre-c++20-compat).
#if defined(__clang__)
#define QOR_CONSTINIT_BEGIN_ \
  _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Wc++20-compat\"")
#define QOR_CONSTINIT_END_ _Pragma("clang diagnostic pop")
#else
#define QOR_CONSTINIT_BEGIN_
#define QOR_CONSTINIT_END_
#endif

// The depth at which a runaway recursion is stopped; a build may set it with -DqorCallDepthLimit=N.
#ifndef qorCallDepthLimit
#define qorCallDepthLimit 2000
#endif

namespace qor::runtime {

inline constexpr std::int16_t CallDepthLimit = qorCallDepthLimit;

// 16-byte aligned, so that {previous, procname} and {line, filename} are two aligned 16-byte
// halves: a frame is filled by two vector stores and a 16-bit one, none of them split across
// cache lines.
struct alignas(16) Frame {
  Frame* previous;       // the caller's frame; null for the outermost
  const char* procname;  // the procedure's name as written in its source
  std::int64_t line;     // the line being executed; 0 until first marked
  const char* filename;  // the source path as the build recorded it
  std::int16_t calldepth;
};

// The innermost frame of this thread, or null. Read by the signal handler, so a frame is
// filled before it is linked.
//
// Why the handler may read it: the variable lives in the static TLS block that the thread's
// start-up allocates, at an offset from the thread pointer fixed before main runs. Code built
// for an executable (the static test program, PIE or not) uses the local-exec model, a constant
// offset: every access, the handler's included, is one %fs-relative load or store, with no
// call, lock or allocation, so it is async-signal-safe and never sees a half-made variable.
// Code built for a shared object (-fPIC without -fpie) cannot use local-exec; it gets the
// initial-exec model instead (the offset read once from the GOT, then the same access), which
// holds while the library is linked at program start. A library loaded later with dlopen would
// need the general-dynamic model, whose __tls_get_addr may allocate on a thread's first access
// and is not async-signal-safe there: such a build would have to touch framePtr in every thread
// before a signal can arrive.
#if defined(__PIC__) && !defined(__PIE__)
#define QOR_FRAME_TLS_MODEL "initial-exec"
#else
#define QOR_FRAME_TLS_MODEL "local-exec"
#endif
QOR_CONSTINIT_BEGIN_
extern thread_local constinit Frame* framePtr __attribute__((tls_model(QOR_FRAME_TLS_MODEL)));
QOR_CONSTINIT_END_

// The call depth of a frame whose caller's frame is `caller`.
inline std::int16_t depthBelow(const Frame* caller) noexcept {
  return caller == nullptr ? std::int16_t{0} : static_cast<std::int16_t>(caller->calldepth + 1);
}

// Links a frame whose previous link and depth are already set as the innermost one, then
// applies the call-depth limit (the frame at the limit is linked, so it shows in the report).
inline void linkFrame(Frame& frame) noexcept {
  const bool atLimit = frame.calldepth == CallDepthLimit;
  // The signal handler may walk the list at any moment: the frame is filled before it is linked.
  std::atomic_signal_fence(std::memory_order_release);
  framePtr = &frame;
  if (atLimit) [[unlikely]] {
    callDepthLimitReached();
  }
}

// Links a frame already filled with its names and line 0: sets its link and depth.
inline void pushFrame(Frame& frame) noexcept {
  frame.previous = framePtr;
  frame.calldepth = depthBelow(frame.previous);
  linkFrame(frame);
}

inline void popFrame() noexcept {
  assert(framePtr != nullptr && "popFrame with no frame linked");
  framePtr = framePtr->previous;
}

// Sets the innermost frame's line: the line of the pending call or raise.
inline void markLine(std::int64_t line) noexcept {
  if (framePtr != nullptr) {
    framePtr->line = line;
    // The signal handler reads the line: without the fence a store followed by no call (a
    // faulting load, say) is dead to the compiler and may be dropped.
    std::atomic_signal_fence(std::memory_order_release);
  }
}

// Sets the line of a procedure's own frame, which is the innermost one wherever its own body
// runs: a store to the procedure's storage, with no thread-local load and no null test.
inline void markLine(Frame& ownFrame, std::int64_t line) noexcept {
  ownFrame.line = line;
  std::atomic_signal_fence(std::memory_order_release);  // as above
}

// What QOR_AT finds under the frame's name where no QOR_FRAME is in scope (test bodies and
// other constructs that run under their caller's frame): the innermost frame is marked then.
struct NoOwnFrame {};
inline void markLine(const NoOwnFrame&, std::int64_t line) noexcept { markLine(line); }

// Fills a frame from its procedure's template (the names, line 0; see QOR_FRAME) with the
// caller's link and the depth put in. With SSE2 that is one load-or-store per aligned half and
// one 16-bit store: loads of constants in place of building the names in registers.
inline void fillFrame(Frame& frame, const Frame& procedureTemplate, Frame* previous,
                      std::int16_t calldepth) noexcept {
  assert(procedureTemplate.previous == nullptr && procedureTemplate.line == 0);
#if defined(__SSE2__)
  static_assert(offsetof(Frame, previous) == 0 && offsetof(Frame, line) == 16 &&
                alignof(Frame) == 16);
  const auto* from = reinterpret_cast<const __m128i*>(&procedureTemplate);
  auto* to = reinterpret_cast<__m128i*>(&frame);
  // The template's previous link is null, so or-ing in the caller's link sets that field alone.
  const __m128i link = _mm_cvtsi64_si128(reinterpret_cast<std::intptr_t>(previous));
  _mm_store_si128(to, _mm_or_si128(_mm_load_si128(from), link));
  _mm_store_si128(to + 1, _mm_load_si128(from + 1));
  frame.calldepth = calldepth;
#else
  frame = procedureTemplate;
  frame.previous = previous;
  frame.calldepth = calldepth;
#endif
}

// Keeps a procedure's frame linked for the lifetime of the guard, exceptions included. The
// frame and the guard are separate locals: only the frame's address is published, so the
// caller's frame stays in a register and the pop is one store, with no load on the way.
class FrameGuard {
 public:
  // A frame filled from its procedure's template: the form QOR_FRAME uses.
  FrameGuard(Frame& frame, const Frame& procedureTemplate) noexcept : caller_(framePtr) {
    fillFrame(frame, procedureTemplate, caller_, depthBelow(caller_));
    linkFrame(frame);
  }
  // A frame whose name is known only at run time (a module's, say).
  FrameGuard(Frame& frame, const char* procname, const char* filename) noexcept
      : caller_(framePtr) {
    frame = Frame{caller_, procname, 0, filename, depthBelow(caller_)};
    linkFrame(frame);
  }
  ~FrameGuard() {
    // Debug builds: the frame this guard linked is still the innermost one, so no callee left
    // its frame behind and nothing popped this one before its procedure's exit.
    assert(framePtr != nullptr && framePtr->previous == caller_ &&
           "a frame must be popped by the procedure that pushed it");
    framePtr = caller_;
  }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;

 private:
  Frame* const caller_;
};

}  // namespace qor::runtime

// The name QOR_AT looks up: a procedure's own frame (a local of QOR_FRAME) hides this one.
inline constexpr ::qor::runtime::NoOwnFrame qorFrame_{};

// First line of every frame-keeping procedure: the frame is named after the function. Its
// constant part is a template made at compile time, copied into the frame on each entry.
#define QOR_FRAME()                                                                              \
  QOR_CONSTINIT_BEGIN_                                                                           \
  static constinit const ::qor::runtime::Frame qorFrameTemplate_{nullptr, __func__, 0, __FILE__, \
                                                                 0};                             \
  QOR_CONSTINIT_END_                                                                             \
  ::qor::runtime::Frame qorFrame_;                                                               \
  const ::qor::runtime::FrameGuard qorFrameGuard_(qorFrame_, qorFrameTemplate_)
// The frame of module-level code, named after its module ("test_radar_lock"); the name may be
// one known only at run time.
#define QOR_MODULE_FRAME(name)     \
  ::qor::runtime::Frame qorFrame_; \
  const ::qor::runtime::FrameGuard qorFrameGuard_(qorFrame_, name, __FILE__)
// Evaluates a call that may raise with the innermost frame's line set to this line: the
// procedure's own frame when it keeps one, else the innermost frame of the thread.
#define QOR_AT(...) (::qor::runtime::markLine(qorFrame_, __LINE__), (__VA_ARGS__))
