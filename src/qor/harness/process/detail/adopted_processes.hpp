// The processes that a test's processes leave when they end. A process a test starts may leave
// its test's process group (setsid, setpgid), out of reach of the group's end; the parent of the
// tests' processes makes itself their subreaper (Linux), so that such a process, once the process
// that started it ends, becomes the parent's child rather than init's, and the parent ends it with
// the run. The parent finds its children in /proc: where /proc cannot be read, or on a system
// without subreapers, a process that left its group outlives the run.
#pragma once

#include <sys/types.h>

#include <vector>

namespace qor::harness {

// While it lives, this process adopts the orphans below it. Not thread-safe: the parent's loop
// alone uses it.
class AdoptedProcesses {
 public:
  // Becomes the subreaper, and notes the children this process had already: they are not the
  // run's to end.
  AdoptedProcesses();
  // Gives up the subreaper's part as it was before.
  ~AdoptedProcesses();
  AdoptedProcesses(const AdoptedProcesses&) = delete;
  AdoptedProcesses& operator=(const AdoptedProcesses&) = delete;

  // Reaps the adopted processes that have ended, none of `own` (the run's own processes, reaped
  // by their owner with their status), so that no zombie piles up during a long run.
  void reapEnded(const std::vector<pid_t>& own) const noexcept;
  // Ends and reaps every adopted process: again until none is left, since a process that ends
  // hands its own children to this one. Call it when the run's own processes have been reaped.
  void endAll() noexcept;

 private:
  bool isBefore(pid_t pid) const noexcept;

  bool reaper_ = false;
  int previous_ = 0;
  std::vector<pid_t> before_;
  // Those this process may not signal (a set-user-ID program, say): left as they are.
  std::vector<pid_t> untouchable_;
};

}  // namespace qor::harness
