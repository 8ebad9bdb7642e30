// Whether the report on standard output was written whole. A plain report line ignores its
// write errors as it goes, but the run remembers the first one, so that a lost report ends
// the program with status 1 and one line on standard error instead of passing for a success.
#pragma once

#include <cstdio>
#include <string>

namespace qor::harness {

// Notes a failed write or flush of stream, with the errno it left; only standard output counts.
// The first failure is kept.
void noteReportWriteFailure(std::FILE* stream, int error) noexcept;

// Called once at program start: a closed standard output loses the whole report, so it counts
// as a failed write (EBADF). The descriptor is then taken by /dev/null, so that no file the
// program opens later (the JUnit report) can become standard output by accident.
void guardStandardOutput() noexcept;

// Flushes standard output and checks its error indicator. Returns the line for standard error
// when any part of the report was lost ("Error: cannot write the test report to standard
// output: <system's error text>\n"), or an empty text when all of it was written.
std::string finishReport();

}  // namespace qor::harness
