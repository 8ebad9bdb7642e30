// Fuzzes the integer text: the input's first eight bytes (zero-padded) are an int64, the next
// eight a uint64 magnitude and the byte after them its sign flag. Every public form (toString,
// addInt, addIntImpl, writeInt, intTextLength) must give exactly std::to_chars's text.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "qor/text/digitsutils.hpp"

namespace {

using qor::fuzz::require;

template <typename T>
T takeValue(const std::uint8_t* data, std::size_t size, std::size_t offset) {
  T value = 0;
  if (offset < size) {
    const std::size_t available = size - offset;
    std::memcpy(&value, data + offset, available < sizeof value ? available : sizeof value);
  }
  return value;
}

template <typename T>
std::string referenceText(T value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = takeValue<std::int64_t>(data, size, 0);
  const auto magnitude = takeValue<std::uint64_t>(data, size, 8);
  const bool negative = size > 16 && (data[16] & 1) != 0;

  const std::string want = referenceText(value);
  const std::string text = qor::text::toString(value);
  require(text == want, "toString gives " + text + ", std::to_chars " + want);

  std::string appended = "n=";
  qor::text::addInt(appended, value);
  require(appended == "n=" + want, "addInt gives " + appended + " for " + want);

  require(qor::text::intTextLength(value) == static_cast<int>(want.size()),
          "intTextLength is wrong for " + want);
  require(want.size() <= static_cast<std::size_t>(qor::text::MaxIntTextLength),
          "longer than MaxIntTextLength: " + want);

  // writeInt writes exactly its text and nothing behind it.
  char buffer[qor::text::MaxIntTextLength + 4];
  std::memset(buffer, '#', sizeof buffer);
  const char* end = qor::text::writeInt(buffer, value);
  require(std::string_view(buffer, static_cast<std::size_t>(end - buffer)) == want,
          "writeInt is wrong for " + want);
  require(std::string_view(end, buffer + sizeof buffer - end).find_first_not_of('#') ==
              std::string_view::npos,
          "writeInt wrote behind its text for " + want);

  std::string impl = "m=";
  qor::text::addIntImpl(impl, magnitude, negative);
  const std::string wantImpl = "m=" + std::string(negative ? "-" : "") + referenceText(magnitude);
  require(impl == wantImpl, "addIntImpl gives " + impl + ", want " + wantImpl);
  return 0;
}
