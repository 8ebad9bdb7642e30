// How a check shows a value in its "<operand> was <value>" line. Numbers in the system's number
// text (a float in its own shortest text, a long double exact enough to read back, 128-bit
// integers exact); bool as true/false; characters in single quotes; narrow, wide and UTF-8
// strings in double quotes with escapes; pointers in hex or nullptr, and unique_ptr and
// shared_ptr as the pointer they hold; member pointers by a data member's offset or a member
// function's address or slot; std::byte as 0xNN; enums as their underlying integer;
// std::optional as its value or nullopt (an optional inside one braced: {nullopt});
// std::variant as the value it holds, std::monostate as monostate; pairs and tuples as (a, b);
// ranges and built-in arrays as {a, b, c} and maps as {key: value}, cut after MaxShownElements
// with "..."; a character array as a string to its first NUL, never past its end. The whole text
// of a value is cut after MaxValueTextBytes.
//
// A type of one's own is shown through a toString(const T&) declared in its namespace, or in
// namespace qor for a type one does not own (a customisation point found at the check), else
// through operator<<. Any other type shows as "{?}" with its size in bytes. The templates pick
// the form in the test's own file; ValueText writes it in the library.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "qor/harness/check/detail/int128.hpp"

namespace qor {

// Carries a value to an argument-dependent lookup of toString that also searches namespace qor,
// where a test author may declare toString for a type from elsewhere: std::string
// qor::toString(const their::Type&). It converts back to the value it holds.
template <class T>
struct Shown {
  const T& value;
  operator const T&() const noexcept { return value; }  // NOLINT: converts on purpose
};

}  // namespace qor

namespace qor::harness {

// Elements of a range shown before the rest is cut to "...".
inline constexpr std::size_t MaxShownElements = 32;
// Bytes of one value's text past which the rest is cut to "...": a whole screen of text, and
// a bound on how far a value is read.
inline constexpr std::size_t MaxValueTextBytes = 4096;

// The value text of one operand being written; each call appends. With a bound, the texts that
// can grow without limit (strings, and what a toString or operator<< made) are cut where the
// value's text reaches it, and ranges and tuples stop before their next element once it has.
class ValueText {
 public:
  static constexpr std::size_t NoBound = static_cast<std::size_t>(-1);

  explicit ValueText(std::string* target, std::size_t maxBytes = NoBound) noexcept
      : target_(target), start_(target->size()), maxBytes_(maxBytes) {}

  // Whether the value's text has reached its bound: what follows is cut.
  bool full() const noexcept { return cut_ || target_->size() - start_ >= maxBytes_; }

  // Written whole: the punctuation between a value's parts.
  void plain(std::string_view text);
  // A text made by a toString or an operator<<: cut at the bound (on a UTF-8 sequence's
  // boundary), and then followed by "...".
  void made(std::string_view text);
  // In double quotes, with \" \\ \n \t escaped and \xNN for other control bytes and for bytes
  // that are not valid UTF-8. Cut at the bound as "<the start>"...
  void quoted(std::string_view bytes);
  // A C string, read no further than the bound.
  void quotedCString(const char* text);
  // A string of wide code units (UTF-16 or UTF-32 code units, or wchar_t), in double quotes as
  // UTF-8; a unit that is no Unicode scalar value shows as \x{N}. Cut as quoted() is.
  void quotedUnits(const char16_t* units, std::size_t count);
  void quotedUnits(const char32_t* units, std::size_t count);
  void signedInteger(std::int64_t value);
  void unsignedInteger(std::uint64_t value);
  void signedInteger128(Int128 value);
  void unsignedInteger128(UnsignedInt128 value);
  void floating(double value);
  // The shortest text that reads back as the same float.
  void floating32(float value);
  // The shortest text that reads back as the same long double.
  void floatingLong(long double value);
  void boolean(bool value);
  // In single quotes; control characters, quotes and backslashes escaped as in quoted().
  // A byte of a narrow character type past ASCII is \xNN; a wide one is its code point in
  // UTF-8, or \x{N} when it is no Unicode scalar value.
  void byteCharacter(unsigned char byte);
  void character(char32_t code);
  void byte(unsigned char value);
  void pointer(const void* address);
  // A member pointer that is not null, from its bytes: a data member's offset, a member
  // function's address or virtual slot.
  void memberPointer(const void* bytes, std::size_t size, bool function);
  // What operator<< writes for the value.
  void streamed(void (*write)(std::ostream&, const void*), const void* value);
  // "{?} (<size> bytes)", for a value that cannot be shown.
  void unshowable(std::size_t size);

  // How many code units of a C string to read at most: past them the text is cut anyway.
  std::size_t readBound() const noexcept { return maxBytes_ == NoBound ? NoBound : maxBytes_ + 1; }

 private:
  // The size the target may reach before the value's text is cut.
  std::size_t limit() const noexcept;
  // Appends a quoted text whose pieces `next` appends one by one until it returns false, cut
  // before the first piece that passes the limit.
  template <class Next>
  void writeQuoted(Next next);

  std::string* target_;
  std::size_t start_;
  std::size_t maxBytes_;
  bool cut_ = false;
};

template <class T>
void writeValue(ValueText& out, const T& value);

namespace detail {

// Stops unqualified lookup here, so that toString below is found by argument-dependent lookup
// only: in the namespaces of the user's type, and in qor through Shown.
void toString() = delete;

template <class T>
concept HasOwnToString = requires(const T& value) {
  std::string_view(toString(value));
};
template <class T>
concept HasQorToString = requires(const T& value) {
  std::string_view(toString(::qor::Shown<T>{value}));
};

template <class T>
concept Streamable = requires(std::ostream& stream, const T& value) {
  stream << value;
};

template <class T>
concept CharacterType = std::same_as<T, char> || std::same_as<T, wchar_t> ||
    std::same_as<T, char8_t> || std::same_as<T, char16_t> || std::same_as<T, char32_t>;

// The result of a three-way comparison (a <=> b).
template <class T>
concept OrderingType = std::same_as<T, std::strong_ordering> ||
    std::same_as<T, std::weak_ordering> || std::same_as<T, std::partial_ordering>;

template <class T>
concept Range = requires(const T& range) {
  range.begin();
  range.end();
};

// A range whose elements are of its own type, as std::filesystem::path is: showing an element
// would show the range again, without end.
template <class T>
concept RangeOfItself = Range<T> && requires(const T& range) {
  requires std::same_as<std::remove_cvref_t<decltype(*range.begin())>, T>;
};

template <class T>
concept TupleLike = requires {
  std::tuple_size<T>::value;
};

// std::optional and its kind, told by their members.
template <class T>
concept OptionalLike = requires(const T& optional) {
  optional.has_value();
  *optional;
  optional.value();
};

// std::unique_ptr (of arrays too), std::shared_ptr and their kind: a raw pointer inside.
template <class T>
concept SmartPointer = requires(const T& pointer) {
  typename T::element_type;
  requires std::is_pointer_v<decltype(pointer.get())>;
};

template <class T>
concept VariantLike = requires {
  std::variant_size<T>::value;
};

// A map's element: a pair whose key is const.
template <class T>
concept KeyValue = requires(const T& element) {
  element.first;
  element.second;
}
&&std::is_const_v<typename T::first_type>;

template <class T>
void streamValue(std::ostream& stream, const void* value) {
  stream << *static_cast<const T*>(value);
}

// Once the value's text is full, the elements left are one "...".
template <class Tuple, std::size_t... I>
void writeTuple(ValueText& out, const Tuple& tuple, std::index_sequence<I...>) {
  using std::get;
  out.plain("(");
  bool cut = false;
  const auto writeElement = [&](std::size_t index, const auto& element) {
    if (cut) {
      return;
    }
    out.plain(index == 0 ? "" : ", ");
    if (out.full()) {
      out.plain("...");
      cut = true;
    } else {
      ::qor::harness::writeValue(out, element);
    }
  };
  (writeElement(I, get<I>(tuple)), ...);
  out.plain(")");
}

// Elements up to MaxShownElements, and while the value's text has room; "..." for the rest. A
// built-in array is a range too.
template <class T>
void writeRange(ValueText& out, const T& range) {
  out.plain("{");
  std::size_t shown = 0;
  for (const auto& element : range) {
    if (shown == MaxShownElements || out.full()) {
      out.plain(shown == 0 ? "..." : ", ...");
      break;
    }
    out.plain(shown == 0 ? "" : ", ");
    if constexpr (KeyValue<std::remove_cvref_t<decltype(element)>>) {
      ::qor::harness::writeValue(out, element.first);
      out.plain(": ");
      ::qor::harness::writeValue(out, element.second);
    } else {
      ::qor::harness::writeValue(out, element);
    }
    ++shown;
  }
  out.plain("}");
}

}  // namespace detail

namespace detail {

// The kinds of value, each shown by one printer below; writeValue picks the printer, first
// match winning, so that a user's own toString outranks what a type also is.

template <class T>
concept ScalarValue = std::is_null_pointer_v<T> || std::same_as<T, std::nullopt_t> ||
    std::same_as<T, std::monostate> || std::same_as<T, bool> || OrderingType<T> ||
    CharacterType<T> || std::same_as<T, std::byte> || std::same_as<T, Int128> ||
    std::same_as<T, UnsignedInt128> || std::integral<T> || std::floating_point<T>;

template <class T>
concept CharacterArray =
    std::is_array_v<T> && CharacterType<std::remove_cv_t<std::remove_extent_t<T>>>;

template <class T>
concept NarrowCString = std::same_as<T, const char*> || std::same_as<T, char*> ||
    std::same_as<T, const char8_t*> || std::same_as<T, char8_t*>;

template <class T>
concept WideCString = std::same_as<T, const char16_t*> || std::same_as<T, char16_t*> ||
    std::same_as<T, const char32_t*> || std::same_as<T, char32_t*> ||
    std::same_as<T, const wchar_t*> || std::same_as<T, wchar_t*>;

template <class T>
concept StringLike = std::convertible_to<const T&, std::string_view> ||
    std::convertible_to<const T&, std::u8string_view> ||
    std::convertible_to<const T&, std::u16string_view> ||
    std::convertible_to<const T&, std::u32string_view> ||
    std::convertible_to<const T&, std::wstring_view>;

template <class T>
concept ShownAsPointer = std::is_pointer_v<T> || std::is_member_pointer_v<T> || SmartPointer<T>;

// Numbers, characters, bool, orderings and the empty values.
template <class T>
void writeScalar(ValueText& out, const T& value) {
  if constexpr (std::is_null_pointer_v<T>) {
    out.plain("nullptr");
  } else if constexpr (std::same_as<T, std::nullopt_t>) {
    out.plain("nullopt");
  } else if constexpr (std::same_as<T, std::monostate>) {
    out.plain("monostate");
  } else if constexpr (std::same_as<T, bool>) {
    out.boolean(value);
  } else if constexpr (OrderingType<T>) {
    out.plain(std::is_lt(value)   ? "less"
              : std::is_gt(value) ? "greater"
              : std::is_eq(value) ? "equal"
                                  : "unordered");
  } else if constexpr (CharacterType<T>) {
    if constexpr (std::same_as<T, char> || std::same_as<T, char8_t>) {
      out.byteCharacter(static_cast<unsigned char>(value));
    } else {
      out.character(static_cast<char32_t>(value));
    }
  } else if constexpr (std::same_as<T, std::byte>) {
    out.byte(static_cast<unsigned char>(value));
  } else if constexpr (std::same_as<T, Int128>) {
    out.signedInteger128(value);
  } else if constexpr (std::same_as<T, UnsignedInt128>) {
    out.unsignedInteger128(value);
  } else if constexpr (std::signed_integral<T>) {
    out.signedInteger(static_cast<std::int64_t>(value));
  } else if constexpr (std::unsigned_integral<T>) {
    out.unsignedInteger(static_cast<std::uint64_t>(value));
  } else if constexpr (std::same_as<T, float>) {
    out.floating32(value);
  } else if constexpr (std::same_as<T, long double>) {
    out.floatingLong(value);
  } else {
    out.floating(static_cast<double>(value));
  }
}

// A character array: a text to its first NUL, and never past the array's end.
template <class T>
void writeCharacterArray(ValueText& out, const T& value) {
  std::size_t length = 0;
  while (length < std::extent_v<T> && value[length] != 0) {
    ++length;
  }
  ::qor::harness::writeValue(out, std::basic_string_view(value, length));
}

// A C string of any character type, read no further than the text can be shown.
template <class T>
void writeCString(ValueText& out, T value) {
  if (value == nullptr) {
    out.plain("nullptr");
  } else if constexpr (NarrowCString<T>) {
    out.quotedCString(reinterpret_cast<const char*>(value));
  } else {
    std::size_t length = 0;
    while (length < out.readBound() && value[length] != 0) {
      ++length;
    }
    ::qor::harness::writeValue(out, std::basic_string_view(value, length));
  }
}

// Anything that converts to a string view of some character type, in double quotes as UTF-8.
template <class T>
void writeStringLike(ValueText& out, const T& value) {
  if constexpr (std::convertible_to<const T&, std::string_view>) {
    out.quoted(std::string_view(value));
  } else if constexpr (std::convertible_to<const T&, std::u8string_view>) {
    const std::u8string_view text(value);
    out.quoted(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  } else if constexpr (std::convertible_to<const T&, std::u16string_view>) {
    const std::u16string_view text(value);
    out.quotedUnits(text.data(), text.size());
  } else if constexpr (std::convertible_to<const T&, std::u32string_view>) {
    const std::u32string_view text(value);
    out.quotedUnits(text.data(), text.size());
  } else {
    // wchar_t holds UTF-32 code units on the platforms qor builds for.
    const std::wstring_view text(value);
    out.quotedUnits(reinterpret_cast<const char32_t*>(text.data()), text.size());
  }
}

// Pointers to functions, objects and members, and smart pointers (the pointer they hold, as a
// pointer: a char's is an address here, not a text); null ones as nullptr.
template <class T>
void writePointer(ValueText& out, const T& value) {
  if (value == nullptr) {
    out.plain("nullptr");
  } else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
    out.pointer(reinterpret_cast<const void*>(value));
  } else if constexpr (std::is_pointer_v<T>) {
    out.pointer(const_cast<const void*>(static_cast<const volatile void*>(value)));
  } else if constexpr (std::is_member_pointer_v<T>) {
    out.memberPointer(&value, sizeof value, std::is_member_function_pointer_v<T>);
  } else {
    out.pointer(const_cast<const void*>(static_cast<const volatile void*>(value.get())));
  }
}

// An optional or a variant: what it holds.
template <class T>
void writeHeld(ValueText& out, const T& value) {
  if constexpr (OptionalLike<T>) {
    if (!value) {
      out.plain("nullopt");
    } else if constexpr (OptionalLike<std::remove_cvref_t<decltype(*value)>>) {
      // An optional inside an optional: braced, so that an engaged one holding nullopt is not
      // read as an empty one.
      out.plain("{");
      ::qor::harness::writeValue(out, *value);
      out.plain("}");
    } else {
      ::qor::harness::writeValue(out, *value);
    }
  } else if (value.valueless_by_exception()) {
    out.plain("valueless");
  } else {
    std::visit([&out](const auto& held) { ::qor::harness::writeValue(out, held); }, value);
  }
}

}  // namespace detail

template <class T>
void writeValue(ValueText& out, const T& value) {
  using namespace detail;
  using Decayed = std::remove_cv_t<T>;
  if constexpr (ScalarValue<Decayed>) {
    writeScalar<Decayed>(out, value);
  } else if constexpr (CharacterArray<Decayed>) {
    writeCharacterArray(out, value);
  } else if constexpr (std::is_array_v<Decayed>) {
    writeRange(out, value);
  } else if constexpr (HasOwnToString<Decayed>) {
    out.made(std::string_view(toString(value)));
  } else if constexpr (HasQorToString<Decayed>) {
    out.made(std::string_view(toString(::qor::Shown<Decayed>{value})));
  } else if constexpr (std::is_enum_v<Decayed>) {
    ::qor::harness::writeValue(out, static_cast<std::underlying_type_t<Decayed>>(value));
  } else if constexpr (NarrowCString<Decayed> || WideCString<Decayed>) {
    writeCString<Decayed>(out, value);
  } else if constexpr (StringLike<Decayed>) {
    writeStringLike<Decayed>(out, value);
  } else if constexpr (ShownAsPointer<Decayed>) {
    writePointer<Decayed>(out, value);
  } else if constexpr (Streamable<Decayed>) {
    out.streamed(&streamValue<Decayed>, &value);
  } else if constexpr (OptionalLike<Decayed> || VariantLike<Decayed>) {
    writeHeld<Decayed>(out, value);
  } else if constexpr (RangeOfItself<Decayed>) {
    out.unshowable(sizeof(Decayed));
  } else if constexpr (Range<Decayed>) {
    writeRange(out, value);
  } else if constexpr (TupleLike<Decayed>) {
    writeTuple(out, value, std::make_index_sequence<std::tuple_size_v<Decayed>>{});
  } else {
    out.unshowable(sizeof(Decayed));
  }
}

// Appends the value's text to out, cut after MaxValueTextBytes.
template <class T>
void appendValueText(std::string& out, const T& value) {
  ValueText text(&out, MaxValueTextBytes);
  ::qor::harness::writeValue(text, value);
}

}  // namespace qor::harness
