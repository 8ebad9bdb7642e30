// The kinds of value a setting takes, each read and judged in one place.
#include "qor/harness/run/detail/setting_reader.hpp"

#include <chrono>
#include <limits>
#include <ratio>
#include <string>
#include <utility>

#include "qor/harness/check/operand_text.hpp"

namespace qor::harness {

// Accepts bare decimal digits only: empty text, a sign, a space or a point ends in the default
// WholeNumber. Leading zeros are harmless, so "007" reads as 7.
WholeNumber wholeNumber(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  bool tooLarge = false;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return {};
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Asks before multiplying whether value * 10 + digit would pass Max. With value at
    // 1844674407370955161, a next digit 5 still fits and a 6 does not. The flag stays set while
    // the loop goes on, so a stray letter after an overflow still makes the text no number; the
    // wrapped value is then dropped.
    tooLarge = tooLarge || value > (Max - digit) / 10;
    value = value * 10 + digit;
  }
  return tooLarge ? WholeNumber{WholeNumber::Kind::TooLarge, 0}
                  : WholeNumber{WholeNumber::Kind::Number, value};
}

// Affects only refusals made after it; a second call for the same variable replaces its flag.
void SettingReader::showAs(std::string_view variable, std::string_view flag) {
  shownAs_.insert_or_assign(std::string(variable), std::string(flag));
}

void SettingReader::refuse(std::string_view name, std::string_view value,
                           std::string_view complaint) {
  // The first refusal stands and later ones are dropped, so the order in which settings are read
  // decides which one is reported.
  if (error_.empty()) {
    const auto flag = shownAs_.find(name);
    error_ = badValueLine(flag == shownAs_.end() ? name : std::string_view(flag->second), value,
                          complaint);
  }
}

namespace {

// The variable's whole number when it lies in [least, most]; otherwise it is refused: not a
// number, or out of range with what `outOfRange` says of the parsed value.
template <class OutOfRange>
std::optional<std::uint64_t> numberWithin(SettingReader& reader, const Variable& variable,
                                          std::uint64_t least, std::uint64_t most,
                                          OutOfRange outOfRange) {
  const auto& [name, text] = variable;
  // An unset variable gives nothing and no error; a refused one gives nothing too, and only the
  // error line tells them apart.
  if (!text) {
    return std::nullopt;
  }
  // The kind is judged before the range, because a number too large carries the value 0, which
  // would pass where least is 0.
  const WholeNumber parsed = wholeNumber(*text);
  if (parsed.kind == WholeNumber::Kind::NotANumber) {
    reader.refuse(name, *text, "is not a whole number");
  } else if (parsed.kind == WholeNumber::Kind::TooLarge || parsed.value < least ||
             parsed.value > most) {
    reader.refuse(name, *text, outOfRange(parsed));
  } else {
    return parsed.value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> SettingReader::number(const Variable& variable, std::uint64_t least) {
  // With no upper bound but the type's own, a refusal here means either overflow or a value below
  // least.
  return numberWithin(*this, variable, least, std::numeric_limits<std::uint64_t>::max(),
                      [least](const WholeNumber& parsed) -> std::string {
                        if (parsed.kind == WholeNumber::Kind::TooLarge) {
                          return "is too large";
                        }
                        return least == 1 ? "must be at least 1" : "is too small";
                      });
}

std::optional<std::uint64_t> SettingReader::numberIn(const Variable& variable, std::uint64_t least,
                                                     std::uint64_t most) {
  return numberWithin(*this, variable, least, most, [least, most](const WholeNumber&) {
    return "must be from " + std::to_string(least) + " to " + std::to_string(most);
  });
}

std::optional<Timeout> SettingReader::seconds(const Variable& variable) {
  const auto& [name, text] = variable;
  if (!text) {
    return std::nullopt;
  }
  constexpr std::int64_t NanosPerSecond = 1'000'000'000;
  constexpr std::int64_t MaxSeconds = 86'400;
  std::int64_t whole = 0;
  std::int64_t fraction = 0;
  // The worth in nanoseconds of the last fraction digit read: for "1.5" it drops to 100000000 and
  // fraction becomes 500000000.
  std::int64_t scale = NanosPerSecond;
  std::size_t digits = 0;
  bool anyNonZero = false;
  bool point = false;
  bool decimal = !text->empty();
  for (const char c : *text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      ++digits;
      anyNonZero = anyNonZero || c != '0';
      if (!point) {
        // Stops growing once past the limit, so a long run of digits cannot overflow: whole never
        // exceeds 864009.
        whole = whole > MaxSeconds ? whole : whole * 10 + (c - '0');
      } else if (scale > 1) {
        // After nine fraction digits scale is 1 and further ones are only checked and counted.
        // "0.0000000001" thus sums to 0, and anyNonZero lets the refusal tell it from a plain 0.
        scale /= 10;
        fraction += (c - '0') * scale;
      }
    } else {
      decimal = false;
    }
  }
  // Digits on one side of the point are enough: ".5" and "5." pass, "." does not, nor does a
  // second point.
  if (!decimal || digits == 0) {
    refuse(name, *text, "is not a number of seconds");
  } else if (whole == 0 && fraction == 0) {
    // A limit the clock cannot tell from 0 would fail every test however short.
    static_assert(std::ratio_equal_v<std::chrono::steady_clock::period, std::nano>,
                  "the refusal names a resolution of 1 ns");
    refuse(name, *text,
           anyNonZero ? "is below the clock's resolution (0.000000001 s)" : "must be more than 0");
  } else if (whole > MaxSeconds || (whole == MaxSeconds && fraction > 0)) {
    refuse(name, *text, "is too large (at most 86400 seconds)");
  } else {
    return Timeout{std::chrono::nanoseconds(whole * NanosPerSecond + fraction), *text};
  }
  return std::nullopt;
}

std::optional<std::string> SettingReader::path(const Variable& variable) {
  const auto& [name, text] = variable;
  if (!text) {
    return std::nullopt;
  }
  if (text->empty()) {
    refuse(name, *text, "names no file");
    return std::nullopt;
  }
  // An empty start directory leaves a relative path as it is, and back() below needs a character
  // to look at.
  if (text->front() == '/' || startDirectory_.empty()) {
    return text;
  }
  std::string absolute(startDirectory_);
  if (absolute.back() != '/') {
    absolute += '/';
  }
  absolute += *text;
  return absolute;
}

std::optional<Shard> SettingReader::shard(const Variable& totalVariable,
                                          const Variable& indexVariable) {
  const auto& [totalName, totalText] = totalVariable;
  const auto& [indexName, indexText] = indexVariable;
  if (!totalText && !indexText) {
    return std::nullopt;
  }
  if (!totalText || !indexText) {
    const char* given = totalText ? totalName : indexName;
    const char* missing = totalText ? indexName : totalName;
    refuse(given, totalText ? *totalText : *indexText, std::string("is set without ") + missing);
    return std::nullopt;
  }
  // Both halves are read before either is judged; if both are bad, the total's complaint is the
  // one kept.
  const std::optional<std::uint64_t> total = number(totalVariable, 1);
  const std::optional<std::uint64_t> index = number(indexVariable, 0);
  if (!total || !index) {
    return std::nullopt;
  }
  // Positions are taken modulo the total, so a total of 4 allows indexes 0 to 3.
  if (*index >= *total) {
    refuse(indexName, *indexText,
           std::string("must be below ") + totalName + " (" + *totalText + ")");
    return std::nullopt;
  }
  return Shard{*total, *index};
}

std::string badValueLine(std::string_view name, std::string_view value,
                         std::string_view complaint) {
  std::string line = "Error: ";
  line += name;
  line += '=';
  ValueText(&line).quoted(value);
  line += ' ';
  line += complaint;
  line += '\n';
  return line;
}

}  // namespace qor::harness
