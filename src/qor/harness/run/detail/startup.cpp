// startHarness and its steps.
#include "qor/harness/run/detail/startup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "qor/harness/run/detail/exit_guard.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/registry_check.hpp"
#include "qor/harness/run/detail/settings_reader.hpp"
#include "qor/harness/run/detail/usage_text.hpp"
#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/program.hpp"

namespace qor::harness {

namespace {

CommandLineStyle commandLineStyle = CommandLineStyle::Filters;

[[noreturn]] void refuse(const std::string& line) {
  runtime::showErrorMessage2(line);
  runtime::quit(1);
}

// The program's name as its usage text shows it: without its directory.
std::string programName() {
  std::string name = runtime::paramStr(0);
  name.erase(0, name.rfind('/') + 1);
  return name.empty() ? "test_program" : name;
}

std::vector<std::string> commandLineArguments() {
  std::vector<std::string> filters;
  const int count = runtime::paramCount();
  for (int position = 1; position <= count; ++position) {
    filters.push_back(runtime::paramStr(position));
  }
  return filters;
}

// The directory the program started in, against which relative report paths are taken; empty
// when it cannot be had (the paths then stay relative).
std::string startDirectory() {
  std::string directory(256, '\0');
  while (::getcwd(directory.data(), directory.size()) == nullptr) {
    if (errno != ERANGE) {
      return {};
    }
    directory.resize(directory.size() * 2);
  }
  directory.resize(std::strlen(directory.c_str()));
  return directory;
}

std::uint64_t seedFromClock() noexcept {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) ^
         (static_cast<std::uint64_t>(::getpid()) << 32);
}

// Creates path if it does not exist, empty; keeps it as it is otherwise.
void touchRunnerFile(const char* variable, const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    refuse(badValueLine(variable, path, std::string("cannot be created: ") + std::strerror(error)));
  }
  ::close(fd);
}

}  // namespace

void readCommandLineAs(CommandLineStyle style) noexcept { commandLineStyle = style; }

void startHarness() {
  QOR_FRAME();
  ParsedSettings parsed =
      readSettings(processEnvironment, commandLineArguments(), startDirectory(), commandLineStyle);
  if (parsed.help) {
    runtime::quit(runtime::writeAll(STDOUT_FILENO, usageText(programName())) ? 0 : 1);
  }
  if (!parsed.error.empty()) {
    refuse(parsed.error);
  }
  Settings& settings = parsed.settings;
  if (settings.shuffleSeedFromClock) {
    settings.shuffleSeed = seedFromClock();
    runtime::showErrorMessage2("shuffle seed: " + std::to_string(*settings.shuffleSeed) + "\n");
  }
  const std::string fault = registrationFault();
  if (!fault.empty()) {
    refuse(fault);
  }
  // The runner asks whether sharding is understood, whether or not it shards this run.
  if (settings.shardStatusFile) {
    touchRunnerFile("TEST_SHARD_STATUS_FILE", *settings.shardStatusFile);
  }
  if (settings.prematureExitFile) {
    touchRunnerFile("TEST_PREMATURE_EXIT_FILE", *settings.prematureExitFile);
  }
  harnessState().useSettings(std::move(settings));
  guardTestExits();
}

}  // namespace qor::harness
