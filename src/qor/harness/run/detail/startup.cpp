// startHarness and its steps.
#include "qor/harness/run/detail/startup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/report/detail/file_formats.hpp"
#include "qor/harness/report/detail/report_file.hpp"
#include "qor/harness/run/detail/exit_guard.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/registry_check.hpp"
#include "qor/harness/run/detail/setting_formatters.hpp"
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

// The report files that the settings name say that the run failed, so that no older report is
// left claiming success.
[[noreturn]] void refuse(const Settings& settings, const std::string& line) {
  writeRefusedReports(settings, line);
  runtime::showErrorMessage2(line);
  runtime::quit(1);
}

// The variable that named a report's path: its format's first one that is set.
std::string_view reportVariable(const ReportFile& file) {
  const FileFormat* const format = fileFormat(file.format);
  if (format != nullptr) {
    for (const FileFormatVariable& variable : format->variables) {
      if (processEnvironment(variable.name)) {
        return variable.name;
      }
    }
  }
  return file.format;
}

// Two reports to one file would leave only the one written last: the line that refuses the
// second, which leaves the settings (the file then says why the run failed), or "".
std::string refuseSharedReportFile(Settings& settings) {
  std::vector<ReportFile>& files = settings.reportFiles;
  for (std::size_t second = 1; second < files.size(); ++second) {
    for (std::size_t first = 0; first < second; ++first) {
      if (sameReportTarget(files[first].path, files[second].path)) {
        std::string line =
            badValueLine(reportVariable(files[second]), files[second].path,
                         "names the file of " + std::string(reportVariable(files[first])) +
                             ": each report needs a file of its own");
        files.erase(files.begin() + static_cast<std::ptrdiff_t>(second));
        return line;
      }
    }
  }
  return {};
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
void touchRunnerFile(const Settings& settings, const char* variable, const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    refuse(settings,
           badValueLine(variable, path, std::string("cannot be created: ") + std::strerror(error)));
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
  Settings& settings = parsed.settings;
  if (!parsed.error.empty()) {
    refuse(settings, parsed.error);
  }
  const std::string shared = refuseSharedReportFile(settings);
  if (!shared.empty()) {
    refuse(settings, shared);
  }
  if (settings.shuffleSeedFromClock) {
    settings.shuffleSeed = seedFromClock();
    runtime::showErrorMessage2("shuffle seed: " + std::to_string(*settings.shuffleSeed) + "\n");
  }
  const std::string fault = registrationFault();
  if (!fault.empty()) {
    refuse(settings, fault);
  }
  // The runner asks whether sharding is understood, whether or not it shards this run.
  if (settings.shardStatusFile) {
    touchRunnerFile(settings, "TEST_SHARD_STATUS_FILE", *settings.shardStatusFile);
  }
  if (settings.prematureExitFile) {
    touchRunnerFile(settings, "TEST_PREMATURE_EXIT_FILE", *settings.prematureExitFile);
  }
  harnessState().useSettings(std::move(settings));
  guardTestExits();
}

}  // namespace qor::harness
