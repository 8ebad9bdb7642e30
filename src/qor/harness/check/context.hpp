// Lines that failures carry besides their own: QOR_INFO(text) and QOR_CAPTURE(x) (shown as
// "x is <value>") hold for the rest of their scope, on their thread. Every failure reported in
// that scope on that thread shows them after its own lines, oldest first, and an exception that
// leaves the scope takes them along to its report. Their text is made only when a failure needs
// it, from what the names refer to at that moment; nothing is allocated while no failure comes.
#pragma once

#include <string>
#include <string_view>

#include "qor/harness/check/operand_text.hpp"

namespace qor::harness {

class ContextLine {
 public:
  template <class Write>
  explicit ContextLine(const Write& write) noexcept
      : ContextLine(
            [](std::string& out, const void* text) { (*static_cast<const Write*>(text))(out); },
            &write) {}
  ~ContextLine();
  ContextLine(const ContextLine&) = delete;
  ContextLine& operator=(const ContextLine&) = delete;

  // Appends this line's text.
  void write(std::string& out) const;
  const ContextLine* outer() const noexcept { return outer_; }

 private:
  using Writer = void (*)(std::string& out, const void* text);
  ContextLine(Writer writer, const void* text) noexcept;

  Writer writer_;
  const void* text_;
  ContextLine* outer_;
  int exceptionsAtStart_;
};

}  // namespace qor::harness

#define QOR_CONTEXT_(id, ...)                                                             \
  const auto QOR_CONTEXT_CONCAT_(id, Text_) = [&](std::string& qorOut_) { __VA_ARGS__; }; \
  const ::qor::harness::ContextLine id(QOR_CONTEXT_CONCAT_(id, Text_))
#define QOR_CONTEXT_CONCAT_INNER_(a, b) a##b
#define QOR_CONTEXT_CONCAT_(a, b) QOR_CONTEXT_CONCAT_INNER_(a, b)

// A line of text (anything that converts to std::string_view) for the failures of this scope.
#define QOR_INFO(...)                                        \
  QOR_CONTEXT_(QOR_CONTEXT_CONCAT_(qorContext, __COUNTER__), \
               qorOut_ += std::string_view(__VA_ARGS__))
// "<expression> is <value>" for the failures of this scope.
#define QOR_CAPTURE(...) \
  QOR_CAPTURE_WITH_ID_(QOR_CONTEXT_CONCAT_(qorContext, __COUNTER__), #__VA_ARGS__, __VA_ARGS__)
#define QOR_CAPTURE_WITH_ID_(id, text, ...)            \
  QOR_CONTEXT_(id, qorOut_ += text; qorOut_ += " is "; \
               ::qor::harness::appendValueText(qorOut_, __VA_ARGS__))
