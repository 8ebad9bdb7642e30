// The paths a test's body takes through its sections and tables: one run per leaf section, one
// per table row, each run entering the first path not yet done, sections told apart by name and
// place, and an end when nothing new is entered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qor/harness/run/detail/section_tracker.hpp"

namespace {

using qor::harness::SectionTracker;
using qor::harness::SourcePlace;

// A body as the tracker sees it: sections in order, each with its own sections inside, or a
// table of rows standing before the sections of its level. Shapes that name no line stand at one
// place (as sections made in a loop) and are told apart by name.
struct Shape {
  std::string name;
  std::vector<Shape> inside = {};
  std::size_t tableRows = 0;
  int line = 0;
};

SourcePlace placeOf(const Shape& shape) { return {"body.cpp", shape.line, 0}; }

std::string rowLabel(std::size_t row) { return "row " + std::to_string(row + 1); }

// One run of the body. Appends each section and table row entered to `entered`, and checks at
// each entry that the tracker's path names the same ones as `stack`, outermost first.
void walk(SectionTracker& tracker, const std::vector<Shape>& sections,
          std::vector<std::string>& stack, std::vector<std::string>& entered) {
  for (const Shape& section : sections) {
    const std::size_t depth = tracker.depth();
    if (section.tableRows > 0) {
      stack.push_back(rowLabel(tracker.enterTable(placeOf(section), section.tableRows, rowLabel)));
    } else if (tracker.enter(placeOf(section), section.name)) {
      stack.push_back(section.name);
    } else {
      continue;
    }
    EXPECT_EQ(tracker.path(), stack);
    entered.push_back(stack.back());
    walk(tracker, section.inside, stack, entered);
    stack.pop_back();
    tracker.leaveTo(depth);
  }
}

// What each run entered, joined with "/", until the tracker says every path ran. A tracker
// that never says so fails the test after 100 runs instead of hanging it.
std::vector<std::string> runPaths(const std::vector<Shape>& body) {
  SectionTracker tracker;
  std::vector<std::string> paths;
  do {
    if (paths.size() == 100) {
      ADD_FAILURE() << "still another run to go after 100 runs";
      break;
    }
    tracker.startRun();
    std::vector<std::string> stack;
    std::vector<std::string> entered;
    walk(tracker, body, stack, entered);
    tracker.endRun(SectionTracker::Leave::AtEnd);
    std::string path;
    for (const std::string& name : entered) {
      path += (path.empty() ? "" : "/") + name;
    }
    paths.push_back(path);
  } while (tracker.needsAnotherRun());
  return paths;
}

// One run per path, each entering the first path not done and nothing beside it; a table's row
// stands in the path under its label.
TEST(SectionTrackerTest, EachRunEntersTheFirstPathNotDone) {
  struct Row {
    const char* name;
    std::vector<Shape> body;
    std::vector<std::string> paths;
  };
  const std::vector<Row> rows = {
      {"no sections", {}, {""}},
      {"three beside each other", {{"a"}, {"b"}, {"c"}}, {"a", "b", "c"}},
      {"nested", {{"a", {{"x"}, {"y"}}}, {"b"}}, {"a/x", "a/y", "b"}},
      {"deeper", {{"a", {{"x", {{"p"}, {"q"}}}, {"y"}}}}, {"a/x/p", "a/x/q", "a/y"}},
      {"a table of two", {{"t", {}, 2}}, {"row 1", "row 2"}},
      {"a table of three", {{"table", {}, 3}}, {"row 1", "row 2", "row 3"}},
      {"sections under each row",
       {{"table", {{"a"}, {"b"}}, 2}},
       {"row 1/a", "row 1/b", "row 2/a", "row 2/b"}},
      {"one name at two places", {{"a", {}, 0, 10}, {"a", {}, 0, 20}}, {"a", "a"}},
      {"one name at one place", {{"a", {}, 0, 10}, {"a", {}, 0, 10}}, {"a"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(runPaths(row.body), row.paths);
  }
}

// A name that changes from run to run is a new section each time, and the one of the run before
// is never met again: it is dropped once a run gets through the body without meeting it.
TEST(SectionTrackerTest, SectionsNamedAnewEachRunEnd) {
  struct Row {
    const char* name;
    std::string (*nameInRun)(int run);
    std::vector<std::string> paths;
  };
  const std::vector<Row> rows = {
      {"a new name every run",
       [](int run) { return "section " + std::to_string(run); },
       {"first", "section 1"}},
      {"a new name every other run",
       [](int run) { return "section " + std::to_string(run / 2); },
       {"first", "section 0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SectionTracker tracker;
    std::vector<std::string> paths;
    do {
      tracker.startRun();
      const int run = static_cast<int>(paths.size());
      paths.emplace_back();
      const std::size_t top = tracker.depth();
      if (tracker.enter({"body.cpp", 1, 0}, "first")) {
        paths.back() += "first";
        tracker.leaveTo(top);
      }
      const std::string name = row.nameInRun(run);
      if (tracker.enter({"body.cpp", 2, 0}, name)) {
        paths.back() += name;
        tracker.leaveTo(top);
      }
      tracker.endRun(SectionTracker::Leave::AtEnd);
    } while (tracker.needsAnotherRun() && paths.size() < 100);
    EXPECT_EQ(paths, row.paths);
  }
}

}  // namespace
