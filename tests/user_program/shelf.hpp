// A small piece of user code for the user program to test: a shelf of named items, each with a
// kind and a count, and the two ways a user type can show itself in a failed check.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qor/runtime/exceptions.hpp"

namespace shelf {

enum class Kind { Tool = 1, Part = 2, Spare = 7 };

// Shown in a failed check through toString, found by argument-dependent lookup.
struct Item {
  std::string name;
  Kind kind = Kind::Tool;
  int count = 0;
  bool operator==(const Item&) const = default;
};
inline std::string toString(const Item& item) {
  return item.name + " x" + std::to_string(item.count);
}

// Shown through operator<<.
struct Slot {
  int row = 0;
  int column = 0;
  bool operator==(const Slot&) const = default;
};
inline std::ostream& operator<<(std::ostream& stream, const Slot& slot) {
  return stream << "slot " << slot.row << '/' << slot.column;
}

class Shelf {
 public:
  void add(Item item) { items_.push_back(std::move(item)); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // Raises the runtime's IndexDefect-like ValueError for a name it does not hold.
  const Item& find(const std::string& name) const {
    for (const Item& item : items_) {
      if (item.name == name) {
        return item;
      }
    }
    qor::runtime::raiseExceptionEx(qor::runtime::ValueError("no item " + name), "ValueError");
  }
  const Item& at(std::size_t index) const { return items_.at(index); }

 private:
  std::vector<Item> items_;
};

}  // namespace shelf
