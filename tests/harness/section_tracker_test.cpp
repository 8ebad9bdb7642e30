// The paths a test's body takes through its sections and tables: one run per leaf section, one
// per table row, each run entering the first path not yet done, and an end when nothing new is
// entered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qor/harness/run/detail/section_tracker.hpp"

namespace {

using qor::harness::SectionTracker;

// A body as the tracker sees it: sections in order, each with its own sections inside, or a
// table of rows standing before the sections of its level.
struct Shape {
  std::string name;
  std::vector<Shape> inside = {};
  std::size_t tableRows = 0;
};

void walk(SectionTracker& tracker, const std::vector<Shape>& sections) {
  for (const Shape& section : sections) {
    const std::size_t depth = tracker.depth();
    if (section.tableRows > 0) {
      tracker.enterTable(section.name, section.tableRows,
                         [](std::size_t row) { return "row " + std::to_string(row + 1); });
      walk(tracker, section.inside);
      tracker.leaveTo(depth);
    } else if (tracker.enter(section.name)) {
      walk(tracker, section.inside);
      tracker.leaveTo(depth);
    }
  }
}

// The number of runs until the tracker says every path ran (at most 100).
std::size_t runs(const std::vector<Shape>& body) {
  SectionTracker tracker;
  std::size_t count = 0;
  do {
    tracker.startRun();
    walk(tracker, body);
    ++count;
  } while (tracker.needsAnotherRun() && count < 100);
  return count;
}

TEST(SectionTrackerTest, OneRunPerPath) {
  struct Row {
    const char* name;
    std::vector<Shape> body;
    std::size_t runs;
  };
  const std::vector<Row> rows = {
      {"no sections", {}, 1},
      {"three beside each other", {{"a"}, {"b"}, {"c"}}, 3},
      {"nested", {{"a", {{"x"}, {"y"}}}, {"b"}}, 3},
      {"deeper", {{"a", {{"x", {{"p"}, {"q"}}}, {"y"}}}}, 3},
      {"a table of three", {{"table", {}, 3}}, 3},
      {"sections under each row", {{"table", {{"a"}, {"b"}}, 2}}, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(runs(row.body), row.runs);
  }
}

TEST(SectionTrackerTest, EachRunEntersTheFirstPathNotDone) {
  SectionTracker tracker;
  std::vector<std::string> entered;
  const auto section = [&](const char* name) {
    const bool in = tracker.enter(name);
    if (in) {
      entered.emplace_back(name);
    }
    return in;
  };
  std::vector<std::string> paths;
  do {
    tracker.startRun();
    entered.clear();
    const std::size_t top = tracker.depth();
    if (section("a")) {
      const std::size_t inA = tracker.depth();
      if (section("x")) {
        tracker.leaveTo(inA);
      }
      if (section("y")) {
        tracker.leaveTo(inA);
      }
      tracker.leaveTo(top);
    }
    if (section("b")) {
      tracker.leaveTo(top);
    }
    std::string path;
    for (const std::string& name : entered) {
      path += (path.empty() ? "" : "/") + name;
    }
    paths.push_back(path);
  } while (tracker.needsAnotherRun());
  EXPECT_EQ(paths, (std::vector<std::string>{"a/x", "a/y", "b"}));
}

TEST(SectionTrackerTest, ATableNamesItsRowInThePath) {
  SectionTracker tracker;
  std::vector<std::vector<std::string>> paths;
  do {
    tracker.startRun();
    tracker.enterTable("t", 2, [](std::size_t row) { return "row " + std::to_string(row + 1); });
    paths.push_back(tracker.path());
  } while (tracker.needsAnotherRun());
  EXPECT_EQ(paths, (std::vector<std::vector<std::string>>{{"row 1"}, {"row 2"}}));
}

TEST(SectionTrackerTest, SectionsNamedAnewEachRunEndWhenNothingNewIsEntered) {
  SectionTracker tracker;
  int run = 0;
  do {
    tracker.startRun();
    // A name that changes with every run would never be done; a run that enters nothing new
    // (the second of each name) ends the test.
    const std::size_t top = tracker.depth();
    if (tracker.enter("first")) {
      tracker.leaveTo(top);
    }
    if (tracker.enter("section " + std::to_string(run / 2))) {
      tracker.leaveTo(top);
    }
    ++run;
  } while (tracker.needsAnotherRun() && run < 1000);
  EXPECT_LT(run, 1000);
}

}  // namespace
