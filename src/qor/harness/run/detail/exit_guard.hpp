// A test that ends the process with exit or quick_exit must not pass for a run that ended well:
// during a test, such a call prints one line on standard error naming the test and the code, and
// the process ends with status 1. The runtime's own ends (quit, the abort setting, the
// out-of-memory and call-depth stops) pass, and so does a process that the test forked, which
// ends as it likes. _exit cannot be caught; the runner's premature-exit file tells it apart.
#pragma once

namespace qor::harness {

// Installs the exit handlers once; called at harness start-up.
void guardTestExits();

}  // namespace qor::harness
