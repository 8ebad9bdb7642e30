// The command line of a program that takes flags (qor::harness_main): each setting's flag, made
// from its entry in the settings table, and --help, read apart from the filters. A flag gives its
// setting a value as the variable would, and wins over the variable; "--" ends the flags, and
// every argument that is no flag is a filter. An unknown flag, a value missing or given where
// none is taken is refused with one line, which names the nearest known flag for an unknown one.
// Pure functions: nothing here reads the environment or writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::harness {

// What a flag takes: nothing (a switch), a value only after "=" (or attached to its letter), or a
// value always, after "=", as the next argument, or attached to its letter ("-j4").
enum class FlagValue : std::uint8_t { None, Optional, Required };

struct Flag {
  std::string longName;   // without its "--"
  char shortName = '\0';  // '\0': none
  FlagValue value = FlagValue::Required;
  std::string_view variable{};  // the setting's variable; empty for --help
  std::string_view values{};    // what it takes, as help writes it
};

// --help (-h), then the flag of every setting of the table that has one, in the table's order.
// Made at the first call; safe from any thread.
std::span<const Flag> settingFlags();

// A setting's value given by a flag, as its variable would give it ("" for a switch or an
// optional value left out).
struct FlagSetting {
  std::string_view variable;
  std::string flag;  // the flag's long spelling, "--jobs", which a refused value is shown by
  std::string value;
};

struct CommandLine {
  std::vector<FlagSetting> settings;  // in the order given: of two for one variable, the later wins
  std::vector<std::string> filters;
  bool help = false;
  // The line (with its "\n") that refuses the first argument that cannot be read; then the rest
  // is not read.
  std::string error;
};

CommandLine parseCommandLine(std::span<const std::string> arguments, std::span<const Flag> flags);

// The edit distance of two texts: the fewest insertions, deletions, substitutions of one byte and
// swaps of two neighbouring bytes that turn one into the other.
std::size_t editDistance(std::string_view from, std::string_view to);

// The candidate at the least edit distance from `given`, the first of several; empty when there
// is none.
std::string_view nearestName(std::string_view given, std::span<const std::string> candidates);

}  // namespace qor::harness
