// The suite that HarnessFixture::failuresOf runs its bodies in. A file of its own, compiled into
// harness_tests alone: a program that links the test support for its formatters does not get
// this suite registered beside its own.
#include <utility>

#include "harness_fixture.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/test.hpp"

namespace {

std::function<void()> fixtureBody;

}  // namespace

QOR_SUITE(fixtureSuite, "fixture") {}
QOR_TEST(fixtureSuite, "body") {
  if (fixtureBody) {
    fixtureBody();
  }
}

namespace qor::harness::testing_support {

std::vector<Failure> HarnessFixture::failuresOf(std::function<void()> body) {
  if (recorder == nullptr) {
    addRecorder();
  }
  useFilters({"fixture::body"});
  const std::size_t before = recorder->failures.size();
  fixtureBody = std::move(body);
  runSuite(fixtureSuite);
  fixtureBody = nullptr;
  return {recorder->failures.begin() + static_cast<std::ptrdiff_t>(before),
          recorder->failures.end()};
}

std::vector<std::string> HarnessFixture::failureLinesOf(std::function<void()> body) {
  std::vector<std::string> lines;
  for (const Failure& failure : failuresOf(std::move(body))) {
    lines.push_back(joinedLines(failure));
  }
  return lines;
}

}  // namespace qor::harness::testing_support
