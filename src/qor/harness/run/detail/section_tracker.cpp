// The section tree and the choice of each run's path.
#include "qor/harness/run/detail/section_tracker.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace qor::harness {

namespace {

// A section's identity among the sections beside it: its place and its name (a view of the
// node's own name).
struct SectionKey {
  SourcePlace place;
  std::string_view name;
};

struct SectionKeyHash {
  std::size_t operator()(const SectionKey& key) const noexcept {
    // The file is left to the comparison: it is nearly always the same for the sections of one
    // parent. 0x9e3779b97f4a7c15 = floor(2^64 / golden ratio), a multiplier that spreads
    // neighbouring lines and counters over the hash's bits.
    const std::uint64_t place =
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.place.line)) << 32U) |
        static_cast<std::uint32_t>(key.place.counter);
    return std::hash<std::string_view>{}(key.name) ^
           static_cast<std::size_t>(place * 0x9e3779b97f4a7c15U);
  }
};

struct SectionKeyEqual {
  bool operator()(const SectionKey& a, const SectionKey& b) const noexcept {
    return a.place.line == b.place.line && a.place.counter == b.place.counter && a.name == b.name &&
           (a.place.file == b.place.file || std::strcmp(a.place.file, b.place.file) == 0);
  }
};

}  // namespace

struct SectionTracker::Node {
  enum class Kind : std::uint8_t { Body, Section, Table, Row };
  Kind kind = Kind::Body;
  Node* parent = nullptr;
  // With the name, the identity among its siblings. A table's node has no name; a row's name is
  // its label.
  SourcePlace place;
  std::string name;
  // A table holds only the row it is at.
  std::vector<std::unique_ptr<Node>> children;
  // The children by their identity, so that meeting one costs the same however many there are.
  std::unordered_map<SectionKey, Node*, SectionKeyHash, SectionKeyEqual> byKey;
  // A table's rows, and the row it is at: the rows before it are done.
  std::size_t rows = 0;
  std::size_t nextRow = 0;
  // The rows a wanted path names, when it names some; empty, every row.
  std::vector<bool> wantedRows;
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
  const auto found = parent.byKey.find(SectionKey{place, name});
  Node* node = found == parent.byKey.end() ? nullptr : found->second;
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
    parent.byKey.emplace(SectionKey{place, node->name}, node);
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
    // exception cut short. (A table holds only its row, which is not met but taken.)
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
  const bool complete = node.kind == Node::Kind::Table ? node.nextRow >= node.rows
                                                       : !node.cutShort && node.pending == 0;
  if (!node.done && complete) {
    finish(node);
  }
}

void SectionTracker::finish(Node& node) {
  node.done = true;
  progressed_ = true;
  Node* const parent = node.parent;
  if (parent == nullptr) {
    return;
  }
  if (node.kind == Node::Kind::Row) {
    // The table moves on to its next row, in a node of its own; this one goes.
    ++parent->nextRow;
    passUnwantedRows(*parent);
    parent->children.front() = newRow(*parent);
    return;
  }
  --parent->pending;
  parent->metPending -= node.metInRun == run_ ? 1 : 0;
}

std::unique_ptr<SectionTracker::Node> SectionTracker::newRow(Node& table) {
  auto row = std::make_unique<Node>();
  row->kind = Node::Kind::Row;
  row->parent = &table;
  // Past the last row (or in a table that is done) the row stands only to be shown.
  row->done = table.done || table.nextRow >= table.rows;
  row->entered = row->done;
  return row;
}

void SectionTracker::passUnwantedRows(Node& table) {
  while (table.nextRow < table.wantedRows.size() && !table.wantedRows[table.nextRow]) {
    ++table.nextRow;
  }
}

std::size_t SectionTracker::enterTable(SourcePlace place, std::size_t rows,
                                       const std::function<std::string(std::size_t)>& label,
                                       const std::function<bool(std::size_t)>& wanted) {
  Node& parent = stack_.empty() ? *root_ : *stack_.back();
  Node& table = meet(parent, place, {}, true);
  table.rows = rows;
  if (table.children.empty()) {
    if (wanted) {
      std::vector<bool> named(rows);
      for (std::size_t row = 0; row < rows; ++row) {
        named[row] = wanted(row);
      }
      // A wanted path that names no row of this table goes through every row of it.
      if (std::find(named.begin(), named.end(), true) != named.end()) {
        table.wantedRows = std::move(named);
        passUnwantedRows(table);
      }
    }
    table.children.push_back(newRow(table));
  }
  // A finished table gives its first row again, with nothing left to run in it.
  std::size_t firstRow = 0;
  while (firstRow < table.wantedRows.size() && !table.wantedRows[firstRow]) {
    ++firstRow;
  }
  const std::size_t index = table.nextRow < rows ? table.nextRow : firstRow < rows ? firstRow : 0;
  Node& row = *table.children.front();
  row.name = label(index);
  begin(table);
  begin(row);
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
