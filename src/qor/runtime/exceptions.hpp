// The system's exception hierarchy and its raise. A raise records the traceback of the frames
// active at that moment into the exception, so a catcher far away can still print where it
// came from. Exceptions are ordinary C++ exceptions deriving from std::exception.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "qor/runtime/detail/system_macros_push.hpp"

namespace qor::runtime {

struct TraceEntry {
  const char* procname;  // null for the re-raise markers
  std::int64_t line;
  const char* filename;
};

// The type name reports give an exception from outside the system's hierarchy.
inline constexpr const char* ForeignExceptionName = "<foreign exception>";

// Line values of the marker entries that open and close a re-raise block.
inline constexpr std::int64_t ReraiseBlockStart = -10;
inline constexpr std::int64_t ReraiseBlockEnd = -100;

// The classes are defined whole here, so their vtables are emitted where they are used: Clang's
// -Wweak-vtables, which a strict user may turn on, is quiet about them.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wweak-vtables"
#endif

class Exception : public std::exception {
 public:
  explicit Exception(std::string text = {}) : message(std::move(text)) {}
  const char* what() const noexcept override { return message.c_str(); }

  const char* name = "";          // the type name reports print; the raise fills it when empty
  std::string message;            // possibly empty
  std::vector<TraceEntry> trace;  // outermost frame first; re-raise blocks appended behind
  std::exception_ptr up;          // the exception being handled when this one was raised
};

class Defect : public Exception {
 public:
  using Exception::Exception;
};
class RecoverableError : public Exception {
 public:
  using Exception::Exception;
};
class ValueError : public RecoverableError {
 public:
  using RecoverableError::RecoverableError;
};
class IOError : public RecoverableError {
 public:
  using RecoverableError::RecoverableError;
};
class AssertionDefect : public Defect {
 public:
  using Defect::Defect;
};
class IndexDefect : public Defect {
 public:
  using Defect::Defect;
};
class RangeDefect : public Defect {
 public:
  using Defect::Defect;
};
class ArithmeticDefect : public Defect {
 public:
  using Defect::Defect;
};
class OverflowDefect : public ArithmeticDefect {
 public:
  using ArithmeticDefect::ArithmeticDefect;
};
class NilAccessDefect : public Defect {
 public:
  using Defect::Defect;
};
class ObjectConversionDefect : public Defect {
 public:
  using Defect::Defect;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The bookkeeping of a raise: fills an empty name with typeName; records the current frame
// stack into an empty trace, or appends it as a re-raise block to a trace already recorded;
// links the exception being handled as `up`.
void recordRaise(Exception& e, const char* typeName);

template <std::derived_from<Exception> E>
[[noreturn]] void raiseExceptionEx(E e, const char* typeName) {
  recordRaise(e, typeName);
  throw std::move(e);
}

// Within a handler: appends a re-raise block to the handled exception and rethrows it.
[[noreturn]] void reraise(Exception& handled);

// The exception being handled (null when there is none, or when it is foreign).
const Exception* getCurrentException() noexcept;
// The message of the exception being handled: what() of a foreign std::exception, empty when
// there is none or no message can be had.
std::string getCurrentExceptionMsg();

}  // namespace qor::runtime

#include "qor/runtime/detail/system_macros_pop.hpp"
