// Which path of sections a run of a test's body takes. The body runs again and again, entering
// one path of nested sections per run (and one row of each table), until every path has run,
// as doctest's subcases and Catch2's sections do. The tracker keeps the tree of the sections
// seen so far, each told apart from those beside it by its name and its place in the source: a
// section is done once it was entered and every section seen inside it is done; of the sections
// beside each other, a run enters the first one not done and skips the rest.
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
  SectionTracker();
  ~SectionTracker();
  SectionTracker(const SectionTracker&) = delete;
  SectionTracker& operator=(const SectionTracker&) = delete;

  // A new run of the body, from its top.
  void startRun();
  // Whether the section of that name at that place runs now; when it does, it is entered.
  bool enter(SourcePlace place, std::string_view name);
  // How deep the run is; leaveTo(depth) goes back out, past tables entered since.
  std::size_t depth() const noexcept { return stack_.size(); }
  void leaveTo(std::size_t depth);
  // The row of the table at `place` that this run takes, from 0; label(i) names row i.
  std::size_t enterTable(SourcePlace place, std::size_t rows,
                         const std::function<std::string(std::size_t)>& label);
  // Whether a path is left to run. A run that entered nothing new ends the test too, so that
  // sections whose names change from run to run cannot loop forever.
  bool needsAnotherRun() const;
  // The entered sections and table rows, outermost first, as a failure shows them.
  std::vector<std::string> path() const;

 private:
  struct Node;
  Node& child(Node& parent, SourcePlace place, std::string_view name);
  void visit(Node& node);

  std::unique_ptr<Node> root_;
  std::vector<Node*> stack_;  // the entered nodes below the root, outermost first
  std::uint64_t run_ = 0;
  bool progressed_ = false;
};

}  // namespace qor::harness
