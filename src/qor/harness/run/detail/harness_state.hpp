// The harness's process-wide state behind a narrow interface: the settings read at start-up, the
// registered formatters, the lock under which every event is delivered, and the test that runs
// now. Failures may come from any thread, so this is one state per process, not per thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/initialization.hpp"
#include "qor/harness/run/settings.hpp"

namespace qor::harness {

struct RunningTest;

class HarnessState {
 public:
  // The settings; defaults until start-up (or a test) sets them.
  const Settings& settings() const noexcept { return settings_; }
  void useSettings(Settings settings) { settings_ = std::move(settings); }

  // Every delivery walks these first to last; registered entries are never removed.
  const std::vector<std::shared_ptr<OutputFormatter>>& formatters() const noexcept {
    return formatters_;
  }
  // Appends a formatter; a null entry is kept, and every delivery refuses it.
  void appendFormatter(std::shared_ptr<OutputFormatter> formatter);
  // Replaces every formatter, the console report's place included: a test's own process under
  // isolation reports to its parent alone.
  void replaceFormatters(std::vector<std::shared_ptr<OutputFormatter>> formatters);
  // Puts the console formatter in front of the added ones, unless a report on standard output
  // has taken its place.
  void registerConsole(std::shared_ptr<OutputFormatter> console);
  // A report goes to standard output: the console report, built all the same (a bad output
  // level is refused as ever), is left out.
  void putConsoleAside() noexcept { consoleAside_ = true; }
  bool consoleRegistered() const noexcept { return consoleRegistered_; }
  // The console is wanted when nothing is registered, or when a program asked for it beside
  // its own formatters.
  bool wantsConsole() const noexcept {
    return !consoleRegistered_ && (formatters_.empty() || consoleBeside_);
  }
  void chooseConsole(ConsoleReport choice) noexcept {
    consoleBeside_ = choice == ConsoleReport::Beside;
  }

  // Held while an event is delivered, so that formatters hear one event at a time and the
  // lines of one failure are never interleaved with another's. Recursive: a formatter may
  // report a failure of its own.
  std::recursive_mutex& reportLock() noexcept { return reportLock_; }

  // The test that runs now, or null; set and cleared by the run loop.
  std::atomic<RunningTest*>& runningTest() noexcept { return runningTest_; }

  // Back to the state at program start; for tests that run the harness again in one process.
  void reset();

 private:
  Settings settings_;
  std::vector<std::shared_ptr<OutputFormatter>> formatters_;
  bool consoleRegistered_ = false;
  bool consoleBeside_ = false;
  bool consoleAside_ = false;
  std::recursive_mutex reportLock_;
  std::atomic<RunningTest*> runningTest_{nullptr};
};

// The process's harness state.
HarnessState& harnessState() noexcept;

}  // namespace qor::harness
