// The checks on exceptions. QOR_CHK_RAISES(expr, Type) holds when evaluating expr raises Type or
// a type derived from it; QOR_CHK_RAISES_WITH(expr, Type, "message") when that exception's
// message is also the given text (the message of the system's own exceptions, what() of a
// std::exception); QOR_CHK_RAISES_ANY(expr) when expr raises anything; QOR_CHK_NO_RAISE(expr)
// when it raises nothing. A failure shows the type and message that were raised, or that nothing
// was. Each has a QOR_REQUIRE_ form that ends the test. expr may be a throw-expression, and Type
// may be const. The end of a test (a failed QOR_REQUIRE, QOR_SKIP) passes through every one.
#pragma once

#include "qor/harness/check/check.hpp"

// The expression is evaluated as `static_cast<void>(expr)`, which drops whatever it gives, as a
// [[nodiscard]] value, and takes a void call or a throw-expression too; for those, GCC's
// -Wuseless-cast calls the cast useless, so it is quiet around the evaluation.
#if defined(__clang__)
#define QOR_DISCARD_BEGIN_
#define QOR_DISCARD_END_
#else
#define QOR_DISCARD_BEGIN_ \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wuseless-cast\"")
#define QOR_DISCARD_END_ _Pragma("GCC diagnostic pop")
#endif

// A raises-check: `messageHolds` is asked, inside the handler of the wanted type, whether the
// exception's message is the one wanted (true for a check on the type alone).
#define QOR_RAISES_CHECK_(macroName, fatal, argumentsText, text, messageHolds, expression, ...) \
  do {                                                                                          \
    QOR_CHECK_SITE_(qorCheckSite_, macroName, argumentsText, text);                             \
    using QorRaisedType_ = __VA_ARGS__;                                                         \
    bool qorRaised_ = false;                                                                    \
    try {                                                                                       \
      QOR_DISCARD_BEGIN_                                                                        \
      QOR_AT(static_cast<void>(expression));                                                    \
      QOR_DISCARD_END_                                                                          \
    } catch (const QorRaisedType_&) {                                                           \
      qorRaised_ = true;                                                                        \
      if (!(messageHolds)) {                                                                    \
        QOR_AT(::qor::harness::reportUnwantedRaise(qorCheckSite_, fatal));                      \
      } else {                                                                                  \
        ::qor::harness::dropUnwoundContextLines();                                              \
      }                                                                                         \
    } catch (...) {                                                                             \
      qorRaised_ = true;                                                                        \
      QOR_AT(::qor::harness::reportUnwantedRaise(qorCheckSite_, fatal));                        \
    }                                                                                           \
    if (!qorRaised_) {                                                                          \
      QOR_AT(::qor::harness::reportNothingRaised(qorCheckSite_, fatal));                        \
    }                                                                                           \
  } while (false)

#define QOR_RAISES_ANY_CHECK_(macroName, fatal, text, ...)                    \
  do {                                                                        \
    QOR_CHECK_SITE_(qorCheckSite_, macroName, text, text " raises anything"); \
    bool qorRaised_ = false;                                                  \
    try {                                                                     \
      QOR_DISCARD_BEGIN_                                                      \
      QOR_AT(static_cast<void>(__VA_ARGS__));                                 \
      QOR_DISCARD_END_                                                        \
    } catch (...) {                                                           \
      ::qor::harness::rethrowIfTestControl();                                 \
      ::qor::harness::dropUnwoundContextLines();                              \
      qorRaised_ = true;                                                      \
    }                                                                         \
    if (!qorRaised_) {                                                        \
      QOR_AT(::qor::harness::reportNothingRaised(qorCheckSite_, fatal));      \
    }                                                                         \
  } while (false)

#define QOR_NO_RAISE_CHECK_(macroName, fatal, text, ...)                     \
  do {                                                                       \
    QOR_CHECK_SITE_(qorCheckSite_, macroName, text, text " raises nothing"); \
    try {                                                                    \
      QOR_DISCARD_BEGIN_                                                     \
      QOR_AT(static_cast<void>(__VA_ARGS__));                                \
      QOR_DISCARD_END_                                                       \
    } catch (...) {                                                          \
      QOR_AT(::qor::harness::reportUnwantedRaise(qorCheckSite_, fatal));     \
    }                                                                        \
  } while (false)

#define QOR_CHK_RAISES(expression, ...)                                     \
  QOR_RAISES_CHECK_("QOR_CHK_RAISES", false, #expression ", " #__VA_ARGS__, \
                    #expression " raises " #__VA_ARGS__, true, expression, __VA_ARGS__)
#define QOR_REQUIRE_RAISES(expression, ...)                                    \
  QOR_RAISES_CHECK_("QOR_REQUIRE_RAISES", true, #expression ", " #__VA_ARGS__, \
                    #expression " raises " #__VA_ARGS__, true, expression, __VA_ARGS__)
#define QOR_CHK_RAISES_WITH(expression, type, message)                                  \
  QOR_RAISES_CHECK_("QOR_CHK_RAISES_WITH", false, #expression ", " #type ", " #message, \
                    #expression " raises " #type " with " #message,                     \
                    ::qor::harness::raisedMessageIs(message), expression, type)
#define QOR_REQUIRE_RAISES_WITH(expression, type, message)                                 \
  QOR_RAISES_CHECK_("QOR_REQUIRE_RAISES_WITH", true, #expression ", " #type ", " #message, \
                    #expression " raises " #type " with " #message,                        \
                    ::qor::harness::raisedMessageIs(message), expression, type)
#define QOR_CHK_RAISES_ANY(...) \
  QOR_RAISES_ANY_CHECK_("QOR_CHK_RAISES_ANY", false, #__VA_ARGS__, __VA_ARGS__)
#define QOR_REQUIRE_RAISES_ANY(...) \
  QOR_RAISES_ANY_CHECK_("QOR_REQUIRE_RAISES_ANY", true, #__VA_ARGS__, __VA_ARGS__)
#define QOR_CHK_NO_RAISE(...) \
  QOR_NO_RAISE_CHECK_("QOR_CHK_NO_RAISE", false, #__VA_ARGS__, __VA_ARGS__)
#define QOR_REQUIRE_NO_RAISE(...) \
  QOR_NO_RAISE_CHECK_("QOR_REQUIRE_NO_RAISE", true, #__VA_ARGS__, __VA_ARGS__)
