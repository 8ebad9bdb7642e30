// The program's inputs: the command line that `main` hands over, and the environment.
#pragma once

#include <string>
#include <string_view>

namespace qor::runtime {

// Stores main's argument count and vector (cmdCount, cmdLine) for paramCount / paramStr.
void storeCommandLine(int argc, char** argv) noexcept;
// The number of arguments after the program name.
int paramCount();
// The argument at position i, 0 being the program name; empty when out of range.
std::string paramStr(int i);

// Whether the variable is set, whatever its value (the empty value included).
bool existsEnv(const char* key);
// The variable's value, or defaultValue when it is not set.
std::string getEnv(const char* key, std::string_view defaultValue = {});

// The runtime's own start-up step: installs the signal dispositions.
void initRuntime();

}  // namespace qor::runtime
