// Reports' records as bytes, for passing them from one process of a program to another: a tag
// byte, then each field in order; numbers as they lie in memory (one machine, one build on both
// ends), texts as a length and the bytes. A failure's record is made here; other records (a
// test's end, say) are made with the same writer and reader by whoever sends them.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

// Appends fields to the bytes of a record.
class RecordWriter {
 public:
  void byte(std::uint8_t value) { bytes_ += static_cast<char>(value); }
  void number(std::int64_t value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void text(std::string_view value) {
    number(static_cast<std::int64_t>(value.size()));
    bytes_ += value;
  }
  void flag(bool value) { byte(value ? 1 : 0); }
  void view(std::string_view value) { text(value); }
  // A text that may be null.
  void cString(const char* value) {
    flag(value != nullptr);
    text(value != nullptr ? value : "");
  }
  template <class Items, class Each>
  void list(const Items& items, Each each) {
    number(static_cast<std::int64_t>(items.size()));
    for (const auto& item : items) {
      each(item);
    }
  }
  template <class Value, class Each>
  void optional(const std::optional<Value>& value, Each each) {
    flag(value.has_value());
    if (value) {
      each(*value);
    }
  }
  const std::string& bytes() const noexcept { return bytes_; }

 private:
  std::string bytes_;
};

// Reads fields back from the front of some bytes, as RecordWriter wrote them. Past the end, or at
// a length that the bytes left cannot hold, it stops: ok() turns false and every later read gives
// zero or empty. The views and C strings it reads point into the texts kept by keepIn's deque,
// whose elements never move.
class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) noexcept : bytes_(bytes) {}
  void keepIn(std::deque<std::string>* kept) noexcept { kept_ = kept; }
  bool ok() const noexcept { return ok_; }
  bool atEnd() const noexcept { return bytes_.empty(); }
  // The next byte, left in place; 0 at the end.
  std::uint8_t peek() const noexcept {
    return bytes_.empty() ? 0 : static_cast<std::uint8_t>(bytes_.front());
  }
  std::uint8_t byte() {
    if (bytes_.empty()) {
      ok_ = false;
      return 0;
    }
    const auto value = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return value;
  }
  std::int64_t number() {
    std::int64_t value = 0;
    if (bytes_.size() < sizeof value) {
      ok_ = false;
      return 0;
    }
    std::memcpy(&value, bytes_.data(), sizeof value);
    bytes_.remove_prefix(sizeof value);
    return value;
  }
  std::string text() {
    const std::size_t size = count();
    std::string value(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return value;
  }
  void number(std::int64_t& value) { value = number(); }
  void text(std::string& value) { value = text(); }
  void flag(bool& value) { value = byte() == 1; }
  void view(std::string_view& value) { value = kept_->emplace_back(text()); }
  void cString(const char*& value) {
    const bool present = byte() == 1;
    const std::string& kept = kept_->emplace_back(text());
    value = present ? kept.c_str() : nullptr;
  }
  template <class Items, class Each>
  void list(Items& items, Each each) {
    for (std::size_t n = count(); n > 0 && ok_; --n) {
      each(items.emplace_back());
    }
  }
  template <class Value, class Each>
  void optional(std::optional<Value>& value, Each each) {
    if (byte() == 1) {
      each(value.emplace());
    }
  }

 private:
  // A length or a list's count. Neither is larger than the bytes left: a corrupt one stops the
  // reading.
  std::size_t count() {
    const std::int64_t size = number();
    if (!ok_ || size < 0 || static_cast<std::uint64_t>(size) > bytes_.size()) {
      ok_ = false;
      return 0;
    }
    return static_cast<std::size_t>(size);
  }

  std::string_view bytes_;
  std::deque<std::string>* kept_ = nullptr;
  bool ok_ = true;
};

// The tag that a failure's record starts with.
inline constexpr std::uint8_t FailureTag = 'F';

// A failure read back, with the texts its views point into.
struct ReceivedFailure {
  Failure failure;
  std::deque<std::string> texts;
};

// Appends the failure's record: its tag and every field.
void writeFailureRecord(RecordWriter& out, const Failure& failure);
// Reads a failure's record from the reader's front; null when it is cut short or is not a
// failure's.
std::unique_ptr<ReceivedFailure> readFailureRecord(RecordReader& in);

// One failure's record on its own, and the failure read back from exactly one record (null when
// the bytes hold anything else).
std::string failureRecord(const Failure& failure);
std::unique_ptr<ReceivedFailure> readFailureRecord(std::string_view bytes);

}  // namespace qor::harness
