// The signal that ends a test at a failed QOR_REQUIRE: thrown after the failure was reported,
// caught by the run protocol, which ends the test without another report. It derives from
// nothing, so handlers of std::exception or of the system's exceptions let it through.
#pragma once

namespace qor::harness {

struct TestAborted {};

}  // namespace qor::harness
