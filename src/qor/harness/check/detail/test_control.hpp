// The signals that end a test from inside it: a failed QOR_REQUIRE (after its failure was
// reported) and QOR_SKIP. The run loop catches them and ends the test without another report.
// They derive from nothing, so handlers of std::exception or of the system's exceptions let them
// through.
#pragma once

#include <string>

namespace qor::harness {

struct TestAborted {};

struct TestSkipped {
  std::string reason;
};

}  // namespace qor::harness
