// How a check shows an operand's value in its "<operand> was <value>" line: numbers in the
// system's number text, bool as true/false, characters in single quotes, strings in double
// quotes with escapes, pointers in hex or nullptr, enums as their underlying integer, and user
// types through toString found by argument-dependent lookup, else operator<<. The templates
// pick the form in the test's own file; ValueText writes it in the library.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <type_traits>

namespace qor::harness {

// The value text of one operand being written; each call appends.
class ValueText {
 public:
  explicit ValueText(void* target) noexcept : target_(target) {}

  void plain(std::string_view text);
  // In double quotes, with \" \\ \n \t escaped and \xNN for other control bytes and for bytes
  // that are not valid UTF-8.
  void quoted(std::string_view bytes);
  void signedInteger(std::int64_t value);
  void unsignedInteger(std::uint64_t value);
  void floating(double value);
  void boolean(bool value);
  // In single quotes; control characters, quotes and backslashes escaped as in quoted().
  // A byte of a narrow character type past ASCII is \xNN; a wide one is its code point in
  // UTF-8, or \x{N} when it is no Unicode scalar value.
  void byteCharacter(unsigned char byte);
  void character(char32_t code);
  void pointer(const void* address);
  // What operator<< writes for the value.
  void streamed(void (*write)(std::ostream&, const void*), const void* value);

 private:
  void* target_;
};

namespace detail {

// Stops unqualified lookup here, so that toString below is found by argument-dependent lookup
// only, in the namespace of the user's type.
void toString() = delete;

template <class T>
concept HasToString = requires(const T& value) {
  std::string_view(toString(value));
};

template <class T>
concept Streamable = requires(std::ostream& stream, const T& value) {
  stream << value;
};

template <class T>
concept CharacterType = std::same_as<T, char> || std::same_as<T, wchar_t> ||
    std::same_as<T, char8_t> || std::same_as<T, char16_t> || std::same_as<T, char32_t>;

template <class T>
inline constexpr bool CannotShow = false;

template <class T>
void streamValue(std::ostream& stream, const void* value) {
  stream << *static_cast<const T*>(value);
}

}  // namespace detail

template <class T>
void writeValue(ValueText& out, const T& value) {
  using namespace detail;
  using Decayed = std::remove_cv_t<T>;
  if constexpr (std::is_null_pointer_v<Decayed>) {
    out.plain("nullptr");
  } else if constexpr (std::same_as<Decayed, bool>) {
    out.boolean(value);
  } else if constexpr (std::same_as<Decayed, std::strong_ordering> ||
                       std::same_as<Decayed, std::weak_ordering> ||
                       std::same_as<Decayed, std::partial_ordering>) {
    out.plain(value < 0 ? "less" : value > 0 ? "greater" : value == 0 ? "equal" : "unordered");
  } else if constexpr (CharacterType<Decayed>) {
    if constexpr (std::same_as<Decayed, char> || std::same_as<Decayed, char8_t>) {
      out.byteCharacter(static_cast<unsigned char>(value));
    } else {
      out.character(static_cast<char32_t>(value));
    }
  } else if constexpr (std::signed_integral<Decayed>) {
    out.signedInteger(static_cast<std::int64_t>(value));
  } else if constexpr (std::unsigned_integral<Decayed>) {
    out.unsignedInteger(static_cast<std::uint64_t>(value));
  } else if constexpr (std::floating_point<Decayed>) {
    out.floating(static_cast<double>(value));
  } else if constexpr (HasToString<Decayed>) {
    out.plain(std::string_view(toString(value)));
  } else if constexpr (std::is_enum_v<Decayed>) {
    writeValue(out, static_cast<std::underlying_type_t<Decayed>>(value));
  } else if constexpr (std::same_as<Decayed, const char*> || std::same_as<Decayed, char*> ||
                       std::same_as<Decayed, const char8_t*> || std::same_as<Decayed, char8_t*>) {
    if (value == nullptr) {
      out.plain("nullptr");
    } else {
      out.quoted(reinterpret_cast<const char*>(value));
    }
  } else if constexpr (std::convertible_to<const Decayed&, std::string_view>) {
    out.quoted(std::string_view(value));
  } else if constexpr (std::convertible_to<const Decayed&, std::u8string_view>) {
    const std::u8string_view text(value);
    out.quoted(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  } else if constexpr (std::is_pointer_v<Decayed> &&
                       std::is_function_v<std::remove_pointer_t<Decayed>>) {
    if (value == nullptr) {
      out.plain("nullptr");
    } else {
      out.pointer(reinterpret_cast<const void*>(value));
    }
  } else if constexpr (std::is_pointer_v<Decayed>) {
    if (value == nullptr) {
      out.plain("nullptr");
    } else {
      out.pointer(const_cast<const void*>(static_cast<const volatile void*>(value)));
    }
  } else if constexpr (Streamable<Decayed>) {
    out.streamed(&streamValue<Decayed>, &value);
  } else {
    static_assert(CannotShow<T>,
                  "a check cannot show this operand's type: declare `std::string toString(const "
                  "T&)` in the type's namespace, or `std::ostream& operator<<(std::ostream&, "
                  "const T&)`");
  }
}

}  // namespace qor::harness
