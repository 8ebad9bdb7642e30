// Reading flags and filters, and the nearest known flag to an unknown one.
#include "qor/harness/run/detail/command_line.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

#include "qor/harness/check/operand_text.hpp"
#include "qor/harness/run/detail/setting_table.hpp"

namespace qor::harness {

namespace {

// The values of a setting that is off or on.
constexpr std::string_view OnOff = "0|1";

// The kind of value follows from the text of the setting's values: "set" makes a switch without a
// value, "<any>" anywhere in it or exactly "0|1" makes the value optional, and the rest require
// one. Help is put in by hand with an empty variable, by which take() knows it.
std::vector<Flag> flagsOfTheTable() {
  std::vector<Flag> flags{{"help", 'h', FlagValue::None, {}, {}}};
  for (const SettingDefinition& setting : settingTable()) {
    std::string name = flagName(setting);
    if (name.empty()) {
      continue;
    }
    // A 0|1 switch may go without its value, which then means 1: --isolate, --last-failed.
    const FlagValue value =
        setting.values == "set" ? FlagValue::None
        : setting.values.find("<any>") != std::string::npos || setting.values == OnOff
            ? FlagValue::Optional
            : FlagValue::Required;
    // The variable and values are views, so the text behind them must outlive the flags.
    flags.push_back({std::move(name), setting.shortFlag, value, setting.name, setting.values});
  }
  return flags;
}

std::string longSpelling(const Flag& flag) { return "--" + flag.longName; }

// Every spelling of the flags, each long one before its short one.
std::vector<std::string> spellings(std::span<const Flag> flags) {
  std::vector<std::string> names;
  for (const Flag& flag : flags) {
    names.push_back(longSpelling(flag));
    if (flag.shortName != '\0') {
      names.push_back(std::string{'-', flag.shortName});
    }
  }
  return names;
}

// Walks the arguments once. readLong and readShort find the flag and split off an attached value,
// and take applies the flag's rule on values to both forms. The first error written to line_ ends
// the walk.
class Reader {
 public:
  Reader(std::span<const std::string> arguments, std::span<const Flag> flags)
      : arguments_(arguments), flags_(flags) {}

  CommandLine read() {
    bool flagsEnded = false;
    while (next_ < arguments_.size() && line_.error.empty()) {
      const std::string& argument = arguments_[next_++];
      // A lone "-" and an empty argument are too short to be flags, so they become filters.
      if (flagsEnded || argument.size() < 2 || argument[0] != '-') {
        line_.filters.push_back(argument);
      } else if (argument == "--") {
        flagsEnded = true;
      } else if (argument[1] == '-') {
        readLong(argument);
      } else {
        readShort(argument);
      }
    }
    // The result is moved out, so a Reader serves for one read.
    return std::move(line_);
  }

 private:
  // "--name", "--name=value", or "--name value" for a flag that always takes one.
  void readLong(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    // For "--jobs=4" equals is 6 and the name is the 4 characters from index 2, "jobs". Without
    // "=", the count is still huge after the subtraction and substr stops at the end.
    const std::string_view name = std::string_view(argument).substr(2, equals - 2);
    const auto flag = std::find_if(flags_.begin(), flags_.end(),
                                   [&](const Flag& known) { return known.longName == name; });
    if (flag == flags_.end()) {
      refuseUnknown(std::string_view(argument).substr(0, equals));
      return;
    }
    std::optional<std::string> value;
    // An empty value differs from none: "--jobs=" passes on "", and no further argument is taken
    // for it.
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    }
    take(*flag, std::move(value));
  }

  // "-x", or "-xVALUE" (also "-x=VALUE") for a letter that takes a value.
  void readShort(const std::string& argument) {
    const auto flag = std::find_if(flags_.begin(), flags_.end(), [&](const Flag& known) {
      return known.shortName != '\0' && known.shortName == argument[1];
    });
    // Letters can't be bundled: text after the letter of a flag without a value makes the whole
    // argument unknown.
    if (flag == flags_.end() || (argument.size() > 2 && flag->value == FlagValue::None)) {
      refuseUnknown(std::string_view(argument).substr(0, argument.find('=')));
      return;
    }
    std::optional<std::string> value;
    if (argument.size() > 2) {
      value = argument.substr(argument[2] == '=' ? 3 : 2);
    }
    take(*flag, std::move(value));
  }

  void take(const Flag& flag, std::optional<std::string> value) {
    if (value && flag.value == FlagValue::None) {
      line_.error = "Error: " + longSpelling(flag) + " takes no value; given ";
      ValueText(&line_.error).quoted(*value);
      line_.error += '\n';
      return;
    }
    if (!value && flag.value == FlagValue::Required) {
      // next_ is already past the flag. The argument there is taken whatever it looks like, even
      // "--" or another flag.
      if (next_ == arguments_.size()) {
        line_.error =
            "Error: " + longSpelling(flag) + " needs a value (" + std::string(flag.values) + ")\n";
        return;
      }
      value = arguments_[next_++];
    }
    if (flag.variable.empty()) {
      line_.help = true;
    } else {
      // An optional value is never looked for in the next argument, which stays a filter or flag
      // of its own. Left out, it means "1" for a 0|1 setting and "" for others.
      line_.settings.push_back(
          {flag.variable, longSpelling(flag), value.value_or(flag.values == OnOff ? "1" : "")});
    }
  }

  void refuseUnknown(std::string_view given) {
    line_.error = "Error: unknown flag ";
    ValueText(&line_.error).quoted(given);
    line_.error += "; the nearest is ";
    // The result views a string of the temporary list, which lives until this statement ends, so
    // it must be appended here.
    line_.error += nearestName(given, spellings(flags_));
    line_.error += " (a filter that begins with \"-\" goes after --)\n";
  }

  std::span<const std::string> arguments_;
  std::span<const Flag> flags_;
  std::size_t next_ = 0;
  CommandLine line_;
};

}  // namespace

std::span<const Flag> settingFlags() {
  static const std::vector<Flag> flags = flagsOfTheTable();
  return flags;
}

CommandLine parseCommandLine(std::span<const std::string> arguments, std::span<const Flag> flags) {
  return Reader(arguments, flags).read();
}

std::size_t editDistance(std::string_view from, std::string_view to) {
  // Three rows of the table of distances between prefixes: the one before last, the last, this.
  std::vector<std::size_t> beforeLast(to.size() + 1);
  std::vector<std::size_t> last(to.size() + 1);
  std::vector<std::size_t> row(to.size() + 1);
  // Turning an empty prefix into the first j bytes takes j insertions.
  std::iota(last.begin(), last.end(), std::size_t{0});
  for (std::size_t i = 1; i <= from.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t substitution = from[i - 1] == to[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + substitution});
      // Two neighbouring bytes swapped cost 1 on top of the prefixes before both: "--jbos" is 1
      // from "--jobs", not 2.
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        row[j] = std::min(row[j], beforeLast[j - 2] + 1);
      }
    }
    // The two swaps rotate the rows without copying; the oldest becomes row, to be overwritten.
    std::swap(beforeLast, last);
    std::swap(last, row);
  }
  return last[to.size()];
}

std::string_view nearestName(std::string_view given, std::span<const std::string> candidates) {
  std::string_view nearest;
  std::size_t least = 0;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = editDistance(given, candidate);
    // The strict comparison keeps the earlier candidate on a tie, so a flag's long spelling wins
    // over its short one.
    if (nearest.empty() || distance < least) {
      nearest = candidate;
      least = distance;
    }
  }
  return nearest;
}

}  // namespace qor::harness
