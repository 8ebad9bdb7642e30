// A test's captured output as the parent keeps it: whole while it fits the limit, else its head,
// a line with the count of bytes left out, and its tail, however the bytes arrive. A test's
// failures likewise: every record while they fit, else the first and the last, and a count of
// those between.
#include "qor/harness/process/detail/captured_output.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::harness {
namespace {

// One row of the output table: the pieces are appended in order to a fresh CapturedOutput, and
// shown is the whole text expected back, marker line included.
struct Case {
  const char* name;
  std::uint64_t limit;
  std::vector<std::string> pieces;
  std::string shown;
};

// The limit splits into halves, the odd byte going to the head: limit 5 over "0123456789" keeps
// "012" and "89" and counts 10 - 5 = 5 bytes left out. The marker line comes on top of the limit.
// It starts on a line of its own, so a head of "ab" gains a line break, while a head of "ab\n"
// does not.
TEST(CapturedOutputTest, KeepsTheHeadAndTheTailAndCountsWhatItLeftOut) {
  const std::vector<Case> cases = {
      {"nothing", 8, {}, ""},
      {"fits", 8, {"abc\n", "defg"}, "abc\ndefg"},
      {"exactly the limit", 4, {"abcd"}, "abcd"},
      {"one byte over, in one piece", 4, {"abcde"}, "ab\n[... 1 bytes of output left out ...]\nde"},
      {"one byte over, byte by byte",
       4,
       {"a", "b", "c", "d", "e"},
       "ab\n[... 1 bytes of output left out ...]\nde"},
      {"the head ends a line",
       6,
       {"ab\n", "cdefghij"},
       "ab\n[... 5 bytes of output left out ...]\nhij"},
      {"a piece longer than the tail after a short one",
       6,
       {"abc", "de", "0123456789"},
       "abc\n[... 9 bytes of output left out ...]\n789"},
      {"a flood in many pieces", 10, std::vector<std::string>(1000, "xy\n"),
       "xy\nxy\n[... 2990 bytes of output left out ...]\ny\nxy\n"},
      {"an odd limit gives the head the extra byte",
       5,
       {"0123456789"},
       "012\n[... 5 bytes of output left out ...]\n89"},
      {"a limit below 2 keeps two bytes", 0, {"abc"}, "a\n[... 1 bytes of output left out ...]\nc"},
  };
  for (const Case& c : cases) {
    CapturedOutput output(c.limit);
    for (const std::string& piece : c.pieces) {
      output.append(piece);
    }
    EXPECT_EQ(output.text(), c.shown) << c.name;
    // No row appends an empty piece, so a row without pieces is the same as one without bytes
    // here.
    EXPECT_EQ(output.empty(), c.pieces.empty()) << c.name;
  }
}

// One row of the failures table. The limit counts the bytes of the records, but a record is kept
// or dropped whole, so head and tail list complete records.
struct FailuresCase {
  const char* name;
  std::uint64_t limit;
  std::vector<std::string> records;
  std::vector<std::string> head;
  std::vector<std::string> tail;
  std::uint64_t leftOut;
};

// With limit 10 the head may take 5 bytes: "abcd" fits, "ef" would make 6 and goes to the tail,
// which may then hold 10 - 4 = 6 bytes, "ef" and "ghij". The first and the last record stay even
// when one alone exceeds the limit.
TEST(CapturedFailuresTest, KeepsTheFirstAndTheLastAndCountsWhatItLeftOut) {
  using Records = std::vector<std::string>;
  const std::vector<FailuresCase> cases = {
      {"none", 8, {}, {}, {}, 0},
      {"exactly the limit", 8, {"ab", "cd", "ef", "gh"}, {"ab", "cd"}, {"ef", "gh"}, 0},
      {"the tail takes what the head left",
       10,
       {"abcd", "ef", "ghij"},
       {"abcd"},
       {"ef", "ghij"},
       0},
      {"one over", 8, {"ab", "cd", "ef", "gh", "ij"}, {"ab", "cd"}, {"gh", "ij"}, 1},
      {"a flood", 8, Records(1000, "xy"), {"xy", "xy"}, {"xy", "xy"}, 996},
      {"one larger than the limit between", 4, {"a", "bcdefgh", "i"}, {"a"}, {"i"}, 1},
      {"the first larger than the limit", 4, {"abcdefgh"}, {"abcdefgh"}, {}, 0},
      {"the last larger than the limit", 4, {"a", "bcdefgh"}, {"a"}, {"bcdefgh"}, 0},
  };
  for (const FailuresCase& c : cases) {
    CapturedFailures failures(c.limit);
    for (const std::string& record : c.records) {
      failures.append(record);
    }
    // The count includes dropped records: the flood gives 2 + 996 + 2 = 1000.
    EXPECT_EQ(failures.count(), c.records.size()) << c.name;
    EXPECT_EQ(failures.head(), c.head) << c.name;
    // Copied through its iterators, so the comparison does not depend on which container the tail
    // is.
    EXPECT_EQ(Records(failures.tail().begin(), failures.tail().end()), c.tail) << c.name;
    EXPECT_EQ(failures.leftOut(), c.leftOut) << c.name;
  }
}

}  // namespace
}  // namespace qor::harness
