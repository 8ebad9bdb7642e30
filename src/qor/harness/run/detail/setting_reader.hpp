// How one setting's value is read from the environment: the lookups, the kinds of value (whole
// numbers, seconds, paths, pairs) and the one policy for a bad value, that the first one read
// gives one line and later ones say nothing. Used by the entries of the settings table.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "qor/harness/run/settings.hpp"

namespace qor::harness {

// A variable's value, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Plain decimal digits (no sign, space or prefix): a number, not one, or one above 2^64 - 1.
struct WholeNumber {
  enum class Kind : std::uint8_t { Number, NotANumber, TooLarge };
  Kind kind = Kind::NotANumber;
  std::uint64_t value = 0;
};
WholeNumber wholeNumber(std::string_view text);

// A variable by its name, looked up once.
struct Variable {
  const char* name;
  std::optional<std::string> text;
};

class SettingReader {
 public:
  SettingReader(const EnvironmentLookup& lookup, std::string_view startDirectory)
      : lookup_(lookup), startDirectory_(startDirectory) {}

  bool present(const char* name) const { return lookup_(name).has_value(); }
  std::optional<std::string> value(const char* name) const { return lookup_(name); }
  Variable read(const char* name) const { return {name, lookup_(name)}; }

  // A value refused from now on for `variable` is shown as given by `flag` ("--jobs"): the
  // command line gave it.
  void showAs(std::string_view variable, std::string_view flag);

  // Keeps the line for the first refused value only.
  void refuse(std::string_view name, std::string_view value, std::string_view complaint);

  // Plain decimal digits (no sign, space or prefix) up to 2^64 - 1, at least `least`.
  std::optional<std::uint64_t> number(const Variable& variable, std::uint64_t least);
  // A whole number from `least` to `most`, refused with "must be from <least> to <most>".
  std::optional<std::uint64_t> numberIn(const Variable& variable, std::uint64_t least,
                                        std::uint64_t most);
  // Seconds as decimal digits with an optional fraction ("2", "0.5"), above 0 and at most a day.
  std::optional<Timeout> seconds(const Variable& variable);
  // A path as given, made absolute against the starting directory; never empty.
  std::optional<std::string> path(const Variable& variable);
  // Both of a pair, or neither; the index below the total.
  std::optional<Shard> shard(const Variable& totalVariable, const Variable& indexVariable);

  const std::string& error() const noexcept { return error_; }
  std::string takeError() { return std::move(error_); }

 private:
  const EnvironmentLookup& lookup_;
  std::string_view startDirectory_;
  std::string error_;
  std::map<std::string, std::string, std::less<>> shownAs_;
};

// "Error: NAME=\"value\" <complaint>\n", the value quoted and escaped so that the line stays one.
std::string badValueLine(std::string_view name, std::string_view value, std::string_view complaint);

}  // namespace qor::harness
