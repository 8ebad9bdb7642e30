// A failure's record. Its fields are named once, in failureFields, which the writer and the reader
// both walk.
#include "qor/harness/report/detail/failure_record.hpp"

#include <utility>

namespace qor::harness {

namespace {

// Every field of a failure, in the order of its record: the one list that both the writer (over
// a const Failure) and the reader (over one being filled) walk.
template <class Coder, class FailureType>
void failureFields(Coder& c, FailureType& failure) {
  c.list(failure.sections, [&](auto& section) { c.text(section); });
  c.list(failure.messages, [&](auto& message) { c.text(message); });
  c.optional(failure.check, [&](auto& check) {
    c.view(check.file);
    c.number(check.line);
    c.number(check.column);
    c.view(check.expression);
    c.list(check.operands, [&](auto& operand) {
      c.text(operand.text);
      c.text(operand.value);
    });
    c.text(check.wanted);
    c.flag(check.fatal);
  });
  c.optional(failure.exception, [&](auto& exception) {
    c.text(exception.typeName);
    c.text(exception.dynamicType);
    c.text(exception.message);
    c.flag(exception.foreign);
    c.list(exception.trace, [&](auto& entry) {
      c.cString(entry.procname);
      c.number(entry.line);
      c.cString(entry.filename);
    });
    c.text(exception.stackTrace);
  });
  c.text(failure.death);
  c.text(failure.output);
  c.flag(failure.endsRun);
}

}  // namespace

void writeFailureRecord(RecordWriter& out, const Failure& failure) {
  out.byte(FailureTag);
  failureFields(out, failure);
}

std::unique_ptr<ReceivedFailure> readFailureRecord(RecordReader& in) {
  if (in.byte() != FailureTag) {
    return nullptr;
  }
  auto received = std::make_unique<ReceivedFailure>();
  in.keepIn(&received->texts);
  failureFields(in, received->failure);
  in.keepIn(nullptr);
  if (!in.ok()) {
    return nullptr;
  }
  return received;
}

std::string failureRecord(const Failure& failure) {
  RecordWriter out;
  writeFailureRecord(out, failure);
  return out.bytes();
}

std::unique_ptr<ReceivedFailure> readFailureRecord(std::string_view bytes) {
  RecordReader in(bytes);
  std::unique_ptr<ReceivedFailure> failure = readFailureRecord(in);
  if (!in.atEnd()) {
    return nullptr;
  }
  return failure;
}

}  // namespace qor::harness
