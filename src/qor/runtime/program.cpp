// The program's inputs: main's argument vector, kept as handed over, and the environment.
#include <cstdlib>
#include <string>
#include <string_view>

#include "qor/runtime/frames.hpp"
#include "qor/runtime/program.hpp"
#include "qor/runtime/signals.hpp"

namespace qor::runtime {

namespace {

int cmdCount = 0;
// Only the pointer is kept, so the vector must outlive every paramStr call; until storeCommandLine
// runs, both read as empty.
char** cmdLine = nullptr;

}  // namespace

void storeCommandLine(int argc, char** argv) noexcept {
  cmdCount = argc;
  cmdLine = argv;
}

int paramCount() {
  QOR_FRAME();
  // An argc of 3 gives 2; the test keeps an argc of 0 from giving -1.
  return cmdCount > 0 ? cmdCount - 1 : 0;
}

std::string paramStr(int i) {
  QOR_FRAME();
  // The bounds are tested first, so cmdLine is not indexed while it is still null.
  if (i < 0 || i >= cmdCount || cmdLine[i] == nullptr) {
    return {};
  }
  return cmdLine[i];
}

bool existsEnv(const char* key) {
  QOR_FRAME();
  return std::getenv(key) != nullptr;
}

std::string getEnv(const char* key, std::string_view defaultValue) {
  QOR_FRAME();
  const char* value = std::getenv(key);
  // Copied at once, since a later setenv may invalidate getenv's pointer.
  return value == nullptr ? std::string(defaultValue) : std::string(value);
}

void initRuntime() {
  QOR_FRAME();
  registerSignalHandler();
}

}  // namespace qor::runtime
