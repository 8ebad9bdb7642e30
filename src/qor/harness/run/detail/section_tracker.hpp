// Which path of sections a run of a test's body takes. The body runs again and again, entering
// one path of nested sections per run (and one row of each table), until every path has run,
// as doctest's subcases and Catch2's sections do. The tracker keeps the tree of the sections
// seen so far, each told apart from those beside it by its name and its place in the source: a
// section is done once it was entered and every section seen inside it is done; of the sections
// beside each other, a run enters the first one not done and skips the rest. Meeting a section
// costs the same however many stand beside it, and a table keeps the row it is at, so n sibling
// sections cost n^2 meetings and a table of n rows n runs, nothing more.
//
// An exception (a failed QOR_REQUIRE among them) ends the path it leaves: the section where it
// was raised is done with the sections seen inside it, but the sections around it were cut short,
// so the next run enters them again to reach what stands after it. A run that enters nothing new
// and finishes nothing ends the test, so that a body that fails before its sections cannot loop;
// and a section not met again in a run that went through its parent is dropped, so that sections
// named anew in every run cannot loop either.
//
// Used from the test's own thread; its path is read under the report lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/run/sections.hpp"

namespace qor::harness {

class SectionTracker {
 public:
  // How the code of a section (or of the body) ended: at its end, or by an exception.
  enum class Leave : std::uint8_t { AtEnd, ByException };

  SectionTracker();
  ~SectionTracker();
  SectionTracker(const SectionTracker&) = delete;
  SectionTracker& operator=(const SectionTracker&) = delete;

  // A new run of the body, from its top.
  void startRun();
  // Whether the section of that name at that place runs now; when it does, it is entered.
  bool enter(SourcePlace place, std::string_view name);
  // How deep the run is; leaveTo(depth, how) goes back out, past tables entered since.
  std::size_t depth() const noexcept { return stack_.size(); }
  void leaveTo(std::size_t depth, Leave how = Leave::AtEnd);
  // The row of the table at `place` that this run takes, from 0; label(i) names row i. When
  // `wanted` is given and holds for some row, met the first time, only those rows run.
  std::size_t enterTable(SourcePlace place, std::size_t rows,
                         const std::function<std::string(std::size_t)>& label,
                         const std::function<bool(std::size_t)>& wanted = {});
  // The run of the body ended, as `how` says.
  void endRun(Leave how);
  // Whether a path is left to run, once the run has ended.
  bool needsAnotherRun() const;
  // The entered sections and table rows, outermost first, as a failure shows them.
  std::vector<std::string> path() const;

 private:
  struct Node;
  Node& meet(Node& parent, SourcePlace place, std::string_view name, bool table);
  void begin(Node& node);
  void leave(Node& node, Leave how);
  void finish(Node& node);
  static std::unique_ptr<Node> newRow(Node& table);
  static void passUnwantedRows(Node& table);

  std::unique_ptr<Node> root_;
  std::vector<Node*> stack_;  // the entered nodes below the root, outermost first
  std::uint64_t run_ = 0;
  // This run entered a node for the first time or finished one.
  bool progressed_ = false;
};

}  // namespace qor::harness
