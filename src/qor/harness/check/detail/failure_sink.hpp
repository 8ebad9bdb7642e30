// Where the checks hand their failures. The checks know this interface only; the run implements
// it (the running test, the formatters, the abort setting) and provides the one sink, so that the
// checks sit below the run and never include it.
#pragma once

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

class FailureSink {
 public:
  // Reports the failure from any thread, as the run's one road of a failure does.
  virtual void checkFailed(Failure failure) = 0;
  // Whether a failed QOR_REQUIRE here may end the test by throwing.
  virtual bool fatalCheckMayThrow() const noexcept = 0;
  // This process is a death check's child, just forked: its failures go to its standard error,
  // and it is no fork of the test that the run would count.
  virtual void becomeDeathCheckChild() noexcept = 0;

 protected:
  ~FailureSink() = default;
};

// The run's sink; defined by the run.
FailureSink& failureSink() noexcept;

}  // namespace qor::harness
