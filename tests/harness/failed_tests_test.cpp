// The failed tests' file as pure pieces: its name per program, its text both ways, the list a
// run leaves (what ran is replaced, what is gone is dropped), the order it gives the next run
// over plain names, and its write read back, with no temporary file left beside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "qor/harness/run/detail/failed_tests.hpp"

namespace {

using qor::harness::failedTestsPath;
using qor::harness::failedTestsText;
using qor::harness::mergeFailedTests;
using qor::harness::orderFailedFirst;
using qor::harness::parseFailedTests;
using qor::harness::readFailedTests;
using qor::harness::writeFailedTests;
using Plan = std::vector<qor::harness::PlannedSuite<std::string, std::string>>;
using Strings = std::vector<std::string>;

TEST(FailedTestsTest, EachProgramPathHasAFileOfItsOwn) {
  const std::string a = failedTestsPath("/c", "/build/one/tests");
  const std::string b = failedTestsPath("/c/", "/build/two/tests");
  EXPECT_EQ(a.rfind("/c/tests-", 0), 0U) << a;
  EXPECT_EQ(b.rfind("/c/tests-", 0), 0U) << b;
  EXPECT_NE(a, b);
  EXPECT_EQ(a, failedTestsPath("/c", "/build/one/tests"));
  // The file name, 16 hex digits of the path's hash, the ending.
  EXPECT_EQ(a.size(), std::string("/c/tests-").size() + 16 + std::string(".failed").size()) << a;
  // FNV-1a of the empty path is its offset basis, 14695981039346656037.
  EXPECT_EQ(failedTestsPath("f", ""), "f/-cbf29ce484222325.failed");
}

TEST(FailedTestsTest, TextAndSelectorsRoundTrip) {
  const struct {
    const char* text;
    Strings selectors;
  } cases[] = {
      {"", {}},
      {"a::b\n", {"a::b"}},
      {"a::b\nc%20d::e\n", {"a::b", "c%20d::e"}},
      {"\n\na::b\n\n", {"a::b"}},
      {"a::b", {"a::b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseFailedTests(c.text), c.selectors) << c.text;
    EXPECT_EQ(parseFailedTests(failedTestsText(c.selectors)), c.selectors) << c.text;
  }
  EXPECT_EQ(failedTestsText({"a::b", "c::d"}), "a::b\nc::d\n");
}

TEST(FailedTestsTest, ARunReplacesWhatItRanAndDropsWhatIsGone) {
  const std::set<std::string> existing = {"s::a", "s::b", "s::c", "t::d"};
  const struct {
    const char* name;
    Strings earlier;
    std::set<std::string> ran;
    Strings failedNow;
    Strings merged;
  } cases[] = {
      {"first run", {}, {"s::a", "s::b"}, {"s::b"}, {"s::b"}},
      {"passed now", {"s::a", "s::b"}, {"s::a"}, {}, {"s::b"}},
      {"not run stays", {"t::d"}, {"s::a"}, {"s::a"}, {"t::d", "s::a"}},
      {"gone", {"s::gone", "s::c"}, {}, {}, {"s::c"}},
      {"once each", {"s::a", "s::a"}, {}, {"s::a"}, {"s::a"}},
      {"failed again", {"s::a"}, {"s::a"}, {"s::a"}, {"s::a"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mergeFailedTests(c.earlier, existing, c.ran, c.failedNow), c.merged) << c.name;
  }
}

Plan plan() { return {{"a", {"a1", "a2", "a3"}}, {"b", {}}, {"c", {"c1", "c2"}}}; }

TEST(FailedTestsTest, FailedTestsComeAloneOrFirstInPlannedOrder) {
  const struct {
    const char* name;
    std::set<std::string> failed;
    bool only;
    Plan want;
  } cases[] = {
      {"none failed", {}, false, plan()},
      {"none failed, only", {}, true, plan()},
      {"unknown ones", {"x9"}, true, plan()},
      {"first",
       {"a3", "c1"},
       false,
       {{"a", {"a3"}}, {"c", {"c1"}}, {"a", {"a1", "a2"}}, {"b", {}}, {"c", {"c2"}}}},
      {"only", {"c2", "a1"}, true, {{"a", {"a1"}}, {"c", {"c2"}}}},
      {"a whole suite",
       {"c1", "c2"},
       false,
       {{"c", {"c1", "c2"}}, {"a", {"a1", "a2", "a3"}}, {"b", {}}}},
  };
  for (const auto& c : cases) {
    const Plan got = orderFailedFirst(
        plan(),
        [&](const std::string&, const std::string& test) { return c.failed.count(test) != 0; },
        c.only);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].suite, c.want[i].suite) << c.name << " " << i;
      EXPECT_EQ(got[i].tests, c.want[i].tests) << c.name << " " << i;
    }
  }
}

TEST(FailedTestsTest, WrittenWholeAndReadBack) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qor_failed_tests_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const std::string path = (folder / "deep" / "p-0.failed").string();
  EXPECT_EQ(readFailedTests(path), Strings{});
  ASSERT_TRUE(writeFailedTests(path, {"a::b", "c::d"}));
  EXPECT_EQ(readFailedTests(path), (Strings{"a::b", "c::d"}));
  ASSERT_TRUE(writeFailedTests(path, {"e::f"}));
  EXPECT_EQ(readFailedTests(path), Strings{"e::f"});
  // Only the file itself: the temporary one was renamed over it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "deep")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, Strings{"p-0.failed"});
  // A folder that cannot be made: the write says so and leaves nothing.
  EXPECT_FALSE(writeFailedTests((folder / "deep" / "p-0.failed" / "x" / "y").string(), {"a"}));
  std::filesystem::remove_all(folder);
}

}  // namespace
