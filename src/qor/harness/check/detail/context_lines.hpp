// The library's side of the context lines: what a failure's report takes from this thread.
#pragma once

#include <string>
#include <vector>

namespace qor::harness {

// The lines in scope on this thread, oldest first. A line whose text cannot be made is left
// out: the failure it would join is reported all the same.
std::vector<std::string> contextLines();
// The lines of the scopes that an exception left on this thread since the last call, oldest
// first; for the report of that exception.
std::vector<std::string> takeUnwoundContextLines();

}  // namespace qor::harness
