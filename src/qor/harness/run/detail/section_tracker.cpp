// The section tree and the choice of each run's path.
#include "qor/harness/run/detail/section_tracker.hpp"

#include <cstring>

namespace qor::harness {

namespace {

bool samePlace(const SourcePlace& a, const SourcePlace& b) {
  return a.line == b.line && a.counter == b.counter &&
         (a.file == b.file || std::strcmp(a.file, b.file) == 0);
}

}  // namespace

struct SectionTracker::Node {
  enum class Kind : std::uint8_t { Body, Section, Table, Row };
  Kind kind = Kind::Body;
  Node* parent = nullptr;
  // With the name, the identity among its siblings. A table's node has no name; a row's name is
  // its label.
  SourcePlace place;
  std::string name;
  std::vector<std::unique_ptr<Node>> children;
  // Children not done, and of those the ones met in this run.
  std::size_t pending = 0;
  std::size_t metPending = 0;
  std::uint64_t metInRun = 0;
  std::uint64_t childEnteredInRun = 0;
  bool entered = false;
  bool done = false;
  // A section inside ended by an exception, and this node's own code has not run past it since.
  bool cutShort = false;
};

SectionTracker::SectionTracker() : root_(std::make_unique<Node>()) {}
SectionTracker::~SectionTracker() = default;

void SectionTracker::startRun() {
  ++run_;
  progressed_ = false;
  stack_.clear();
  begin(*root_);
}

SectionTracker::Node& SectionTracker::meet(Node& parent, SourcePlace place, std::string_view name,
                                           bool table) {
  Node* node = nullptr;
  for (const std::unique_ptr<Node>& existing : parent.children) {
    if (samePlace(existing->place, place) && existing->name == name) {
      node = existing.get();
      break;
    }
  }
  if (node == nullptr) {
    parent.children.push_back(std::make_unique<Node>());
    node = parent.children.back().get();
    node->kind = table ? Node::Kind::Table : Node::Kind::Section;
    node->parent = &parent;
    node->place = place;
    node->name = name;
    // Nothing new runs inside what is done (a finished table's repeated row).
    node->done = parent.done;
    node->entered = parent.done;
    parent.pending += node->done ? 0 : 1;
  }
  if (node->metInRun != run_) {
    node->metInRun = run_;
    parent.metPending += node->done ? 0 : 1;
  }
  return *node;
}

void SectionTracker::begin(Node& node) {
  if (!node.entered) {
    node.entered = true;
    progressed_ = true;
  }
  node.cutShort = false;
  node.metPending = 0;
}

bool SectionTracker::enter(SourcePlace place, std::string_view name) {
  Node& parent = stack_.empty() ? *root_ : *stack_.back();
  Node& section = meet(parent, place, name, false);
  // A section beside one entered in this run waits for a later run.
  if (section.done || parent.childEnteredInRun == run_) {
    return false;
  }
  parent.childEnteredInRun = run_;
  begin(section);
  stack_.push_back(&section);
  return true;
}

void SectionTracker::leaveTo(std::size_t depth, Leave how) {
  while (stack_.size() > depth) {
    Node& node = *stack_.back();
    stack_.pop_back();
    leave(node, how);
  }
}

void SectionTracker::leave(Node& node, Leave how) {
  if (how == Leave::AtEnd) {
    // The node's code ran to its end: it met every section it holds, and got past any that an
    // exception cut short. (A table's rows are not met: one is taken per run.)
    node.cutShort = false;
    if (node.kind != Node::Kind::Table && node.pending > node.metPending) {
      for (const std::unique_ptr<Node>& child : node.children) {
        if (!child->done && child->metInRun != run_) {
          finish(*child);
        }
      }
    }
  } else if (node.kind == Node::Kind::Section) {
    // What stands after this section in its parent is not reached yet. A table's row is no
    // such boundary: it lasts to the end of the code around it, which the exception left too.
    node.parent->cutShort = true;
  }
  if (!node.done && !node.cutShort && node.pending == 0) {
    finish(node);
  }
}

void SectionTracker::finish(Node& node) {
  node.done = true;
  progressed_ = true;
  if (node.parent != nullptr) {
    --node.parent->pending;
    node.parent->metPending -= node.metInRun == run_ ? 1 : 0;
  }
}

std::size_t SectionTracker::enterTable(SourcePlace place, std::size_t rows,
                                       const std::function<std::string(std::size_t)>& label) {
  Node& parent = stack_.empty() ? *root_ : *stack_.back();
  Node& table = meet(parent, place, {}, true);
  for (std::size_t i = table.children.size(); i < rows; ++i) {
    table.children.push_back(std::make_unique<Node>());
    Node& row = *table.children.back();
    row.kind = Node::Kind::Row;
    row.parent = &table;
    row.done = table.done;
    row.entered = table.done;
    table.pending += row.done ? 0 : 1;
  }
  std::size_t index = 0;
  while (index < rows && table.children[index]->done) {
    ++index;
  }
  // A finished table gives its first row again, with nothing left to run in it.
  index = index == rows ? 0 : index;
  Node& row = *table.children[index];
  row.name = label(index);
  begin(table);
  begin(row);
  row.metInRun = run_;
  table.metPending += row.done ? 0 : 1;
  stack_.push_back(&table);
  stack_.push_back(&row);
  return index;
}

void SectionTracker::endRun(Leave how) {
  leaveTo(0, how);
  leave(*root_, how);
}

bool SectionTracker::needsAnotherRun() const { return progressed_ && !root_->done; }

std::vector<std::string> SectionTracker::path() const {
  std::vector<std::string> names;
  for (const Node* node : stack_) {
    if (node->kind != Node::Kind::Table) {
      names.push_back(node->name);
    }
  }
  return names;
}

}  // namespace qor::harness
