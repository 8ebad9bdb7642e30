// Runs a test program with settings and reads back what the CI settings leave: the listed
// names, files in a scratch folder, and the expected texts that several test files share.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.hpp"

namespace qor::e2e {

using Environment = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* RealProgram = QOR_E2E_PROGRAM_REAL;
inline constexpr const char* WrongValueProgram = QOR_E2E_PROGRAM_WRONG_VALUE;
inline constexpr const char* InterruptibleProgram = QOR_E2E_PROGRAM_INTERRUPTIBLE;
inline constexpr const char* FixtureProgram = QOR_E2E_PROGRAM_FIXTURE;
inline constexpr const char* ProcessFixture = QOR_E2E_PROGRAM_PROCESS_FIXTURE;

qor::testing::ChildOutcome runWith(const char* program, Environment env,
                                   std::vector<std::string> args = {});

// The names a QORTEST_LIST run prints, one per line, without their line breaks.
std::vector<std::string> listedTests(Environment env, std::vector<std::string> args = {});

// The running GoogleTest case's name.
std::string currentTestName();

// "radar_lock::<name>" for every test of the suite, in source order.
std::vector<std::string> allTestsInSourceOrder();

// A fresh, empty folder named `name`, by default after the running GoogleTest case; and whether
// a path exists.
std::string scratchFolder(const std::string& name = currentTestName());
bool pathExists(const std::string& path);
// A file's whole content; empty when it cannot be read.
std::string readFile(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> folderEntries(const std::string& folder);

// The process ids a fixture program noted in a file, one a line.
std::vector<pid_t> notedPids(const std::string& path);
// Whether the process has ended (a zombie has), waiting for its end; the bound only stops a
// test whose process would never end.
bool processEnds(pid_t pid);

}  // namespace qor::e2e
