// The section tree and the choice of each run's path.
#include "qor/harness/run/detail/section_tracker.hpp"

#include <algorithm>
#include <cstring>

namespace qor::harness {

namespace {

bool samePlace(const SourcePlace& a, const SourcePlace& b) {
  return a.line == b.line && a.counter == b.counter &&
         (a.file == b.file || std::strcmp(a.file, b.file) == 0);
}

}  // namespace

struct SectionTracker::Node {
  // With the name, the identity among its siblings; a table's node has no name.
  SourcePlace place;
  std::string name;
  std::string label;  // as a failure's path shows it; empty for a table's own node
  std::vector<std::unique_ptr<Node>> children;
  bool visited = false;
  std::uint64_t childEnteredInRun = 0;

  bool done() const {
    return visited && std::all_of(children.begin(), children.end(),
                                  [](const std::unique_ptr<Node>& c) { return c->done(); });
  }
};

SectionTracker::SectionTracker() : root_(std::make_unique<Node>()) {}
SectionTracker::~SectionTracker() = default;

void SectionTracker::startRun() {
  ++run_;
  progressed_ = false;
  stack_.clear();
  visit(*root_);
}

SectionTracker::Node& SectionTracker::child(Node& parent, SourcePlace place,
                                            std::string_view name) {
  for (const std::unique_ptr<Node>& existing : parent.children) {
    if (samePlace(existing->place, place) && existing->name == name) {
      return *existing;
    }
  }
  parent.children.push_back(std::make_unique<Node>());
  parent.children.back()->place = place;
  parent.children.back()->name = name;
  return *parent.children.back();
}

void SectionTracker::visit(Node& node) {
  if (!node.visited) {
    node.visited = true;
    progressed_ = true;
  }
}

bool SectionTracker::enter(SourcePlace place, std::string_view name) {
  Node& parent = stack_.empty() ? *root_ : *stack_.back();
  Node& section = child(parent, place, name);
  section.label = name;
  // A section beside one entered in this run waits for a later run.
  if (section.done() || parent.childEnteredInRun == run_) {
    return false;
  }
  parent.childEnteredInRun = run_;
  visit(section);
  stack_.push_back(&section);
  return true;
}

void SectionTracker::leaveTo(std::size_t depth) {
  if (depth < stack_.size()) {
    stack_.resize(depth);
  }
}

std::size_t SectionTracker::enterTable(SourcePlace place, std::size_t rows,
                                       const std::function<std::string(std::size_t)>& label) {
  Node& parent = stack_.empty() ? *root_ : *stack_.back();
  Node& table = child(parent, place, {});
  visit(table);
  for (std::size_t i = table.children.size(); i < rows; ++i) {
    child(table, place, "row " + std::to_string(i + 1));
  }
  std::size_t index = 0;
  while (index < rows && table.children[index]->done()) {
    ++index;
  }
  index = index == rows ? 0 : index;
  Node& row = *table.children[index];
  row.label = label(index);
  visit(row);
  stack_.push_back(&table);
  stack_.push_back(&row);
  return index;
}

bool SectionTracker::needsAnotherRun() const { return progressed_ && !root_->done(); }

std::vector<std::string> SectionTracker::path() const {
  std::vector<std::string> names;
  for (const Node* node : stack_) {
    if (!node->label.empty()) {
      names.push_back(node->label);
    }
  }
  return names;
}

}  // namespace qor::harness
