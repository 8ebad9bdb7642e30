// Every setting of a test run, declared once: its variable, the values it takes, its default, one
// line of help, the part of the run it shapes, how it is read into Settings and its flags on the
// command line of a program that takes them (qor::harness_main). The reader reads
// the table in order (so that of two bad values the earlier entry's is named), and --help, the
// documentation's table and every list of the variables' names are made from it or checked
// against it. A new setting is one entry here and its use where it goes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "qor/harness/run/detail/setting_reader.hpp"
#include "qor/harness/run/settings.hpp"

namespace qor::harness {

// The part of the run a setting shapes; help groups the settings by it.
enum class SettingGroup : std::uint8_t {
  Console,    // the console report
  Selection,  // which tests run, and in which order
  Run,        // how the run goes and ends
  Processes,  // tests in processes of their own, and time limits
  Reports,    // report files and lines beside the console
  Runner,     // the conventions of outside test runners
};

struct SettingDefinition {
  std::string_view name;
  // What it takes, as help writes it: "set" for a switch that counts by existence alone.
  std::string_view values;
  // Its value when unset, as help writes it; empty when unset means off.
  std::string_view defaultValue;
  // One line of help.
  std::string_view help;
  SettingGroup group;
  // Reads the variable into the settings; null for one that an earlier entry reads with its own
  // (a fallback, or the second of a pair).
  void (*read)(SettingReader& reader, Settings& settings);
  // Whether it narrows, reorders or writes files of a run, so that a listing of the tests for a
  // runner (qor_discover_tests) must not see it.
  bool shapesListing = false;
  // A one-letter flag beside the long one ("-j"), for the few settings used daily; '\0': none.
  char shortFlag = '\0';
  // The long flag's name, when it is not the one made from the variable (see flagName); NoFlag for
  // a variable that stands in for another, whose flag says the same.
  std::string_view flag{};
};

inline constexpr std::string_view NoFlag = "(none)";

// The long flag of a setting, without its "--": the declared one, else the variable's name
// without "QORTEST_", in lower case with "-" for "_" (QORTEST_REPORT_JUNIT: "report-junit").
// Empty for none: NoFlag, and the variables of other tools' conventions (NO_COLOR, the runners'),
// which those tools set.
std::string flagName(const SettingDefinition& setting);

// The settings in the order they are read and documented. Made at the first call (the report
// files' entries come from the registered formats); safe from any thread.
std::span<const SettingDefinition> settingTable();

// The name of a group, as help heads it.
std::string_view settingGroupName(SettingGroup group) noexcept;

}  // namespace qor::harness
