// The usage text, made from the settings table so that it lists every setting there is, each by
// every spelling it has.
#include "qor/harness/run/detail/usage_text.hpp"

#include "qor/harness/run/detail/setting_table.hpp"

namespace qor::harness {

namespace {

// Builds the help text as one string: a usage line with the program's name, the fixed prose below,
// then a block for each setting group, in which addSetting appends the table entries of that
// group. Every step only appends, so the order of the calls is the order of the output.
constexpr std::string_view Arguments =
    "Runs the program's tests and reports each on standard output. Exits with 0 when every test\n"
    "that ran passed, and with 1 when one failed.\n"
    "\n"
    "Each argument that is no flag is a filter; a test runs when no filter is given or when any\n"
    "filter selects it:\n"
    "  TEST            a test pattern, matched against test names in every suite\n"
    "  SUITE::TEST     a suite pattern and a test pattern, cut at the first \"::\"\n"
    "A pattern must equal the name, except that its first \"*\" matches any run of bytes (also\n"
    "none); a later \"*\" is an ordinary character. A test's full name selects it as it is.\n"
    "\n"
    "  -h, --help      print this text and run nothing\n"
    "  --              end the flags: every argument after it is a filter, \"-\" or not\n"
    "\n"
    "Settings, each given by a flag or by a variable of the environment; the flag wins. A flag\n"
    "takes the value its variable would: --name=VALUE, --name VALUE, -x VALUE or -xVALUE; a "
    "switch\n"
    "(set) takes none, and a flag that takes <any> value may go without one, or take it after\n"
    "\"=\" only.\n"
    "\n";

// A short flag 'x', flag "name", variable NAME, values "N" and default "1" give "  -x, --name,
// NAME=N  (default 1)", with the help indented on the next line.
void addSetting(std::string& text, const SettingDefinition& setting) {
  text += "  ";
  // An entry with an empty flag name shows its variable alone; the short flag is printed only
  // beside a long one.
  if (const std::string flag = flagName(setting); !flag.empty()) {
    if (setting.shortFlag != '\0') {
      text += '-';
      text += setting.shortFlag;
      text += ", ";
    }
    text += "--";
    text += flag;
    text += ", ";
  }
  text += setting.name;
  // The exact text "set" marks a switch: no "=" part here, and "set: " before its help.
  if (setting.values != "set") {
    text += '=';
    text += setting.values;
  }
  if (!setting.defaultValue.empty()) {
    text += "  (default ";
    text += setting.defaultValue;
    text += ')';
  }
  text += "\n      ";
  if (setting.values == "set") {
    text += "set: ";
  }
  text += setting.help;
  text += '\n';
}

}  // namespace

std::string usageText(std::string_view programName) {
  std::string text = "Usage: ";
  text += programName;
  text += " [FLAG...] [FILTER...]\n\n";
  text += Arguments;
  bool first = true;
  // This list fixes the order of the blocks, and a group left out of it loses its settings from
  // the text: extend it with the enumeration.
  for (const SettingGroup group :
       {SettingGroup::Console, SettingGroup::Selection, SettingGroup::Run, SettingGroup::Processes,
        SettingGroup::Reports, SettingGroup::Runner}) {
    text += first ? "" : "\n";
    first = false;
    text += settingGroupName(group);
    text += ":\n";
    // Scanning the whole table for each group lets entries of different groups stand mixed in it;
    // within a block they keep table order.
    for (const SettingDefinition& setting : settingTable()) {
      if (setting.group == group) {
        addSetting(text, setting);
      }
    }
  }
  return text;
}

}  // namespace qor::harness
