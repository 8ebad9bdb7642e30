// The shelf suite, as a user writes one: a setup step, checks of every form, and tests spread
// over this file and shelf_more_test.cpp. Run with USER_PROGRAM_FAIL set, every check fails.
#include <stdexcept>
#include <string>

#include "on_purpose.hpp"
#include "qor/harness/test.hpp"
#include "shelf.hpp"

using shelf::Item;
using shelf::Kind;

static shelf::Shelf workshop;

QOR_SUITE(shelfSuite, "shelf") {
  workshop = shelf::Shelf{};
  workshop.add({"hammer", Kind::Tool, 1});
  workshop.add({"bolt", Kind::Part, 40});
}

QOR_TEST(shelfSuite, "size and emptiness") {
  QOR_CHK(workshop.size() == pick(2, 3));
  QOR_CHK(pick(!workshop.empty(), workshop.empty()));
}

QOR_TEST(shelfSuite, "found items") {
  const Item& hammer = workshop.find("hammer");
  QOR_CHK(hammer == pick(Item{"hammer", Kind::Tool, 1}, Item{"hammer", Kind::Tool, 2}));
  QOR_CHK(hammer.kind == pick(Kind::Tool, Kind::Spare));
  QOR_CHK(hammer.name == pick(std::string("hammer"), std::string("saw")));
}

QOR_TEST(shelfSuite, "raised errors") {
  using qor::runtime::ValueError;
  const std::string missing = pick(std::string("saw"), std::string("bolt"));
  const bool outOfRange = pick(false, true);
  QOR_CHK_RAISES(workshop.find(missing), ValueError);
  QOR_CHK_RAISES(workshop.at(pick(9, 0)), std::out_of_range);
  QOR_CHK_RAISES(outOfRange ? workshop.at(9).count : workshop.find("saw").count, ValueError);
}

QOR_TEST(shelfSuite, "a require ends the test") {
  QOR_REQUIRE(workshop.size() == pick(2U, 5U));
  QOR_CHK(workshop.at(1).count == 40);
}

// clang-format off
QOR_TEST(shelfSuite, "first on a line") { QOR_CHK(pick(1, 2) == 1); } QOR_TEST(shelfSuite, "second on a line") { QOR_CHK(pick(2, 3) == 2); }
// clang-format on
