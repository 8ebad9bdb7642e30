// The failed tests' file of failed_tests.hpp: its name, its text, the merge after a run, the
// order it gives the next one, and its atomic write.
#include "qor/harness/run/detail/failed_tests.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "qor/harness/run/detail/exact_selector.hpp"
#include "qor/runtime/error_report.hpp"

namespace qor::harness {

namespace {

// Keeps a program's failed tests from one run to the next. Before a run, applyFailedTests reads
// the program's file and reorders or narrows the plan; during it, the listener of
// FailedTestsRecord gathers failing selectors; afterwards writeRecord merges them with the file's
// list and replaces the file. The path set by keepFailedTestsOf is shared state that both ends use
// to find the file, so it must be set before either; without it nothing is read or written.
std::optional<std::string>& programPath() {
  static std::optional<std::string> path;
  return path;
}

// 64-bit FNV-1a: offset basis 14695981039346656037, prime 2^40 + 2^8 + 0xb3.
std::uint64_t fnv1a(std::string_view text) noexcept {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    // Through unsigned char, so the hash of a path with bytes above 127 does not depend on whether
    // char is signed.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Tries the whole path first and goes up only when a parent is missing: for "a/b/c" with only "a"
// there, it makes "a/b", then "a/b/c". An empty path counts as made.
bool makeFolders(const std::string& folder) {
  if (folder.empty() || ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) {
    return true;
  }
  if (errno != ENOENT) {
    return false;
  }
  const std::size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos || slash == 0) {
    return false;
  }
  // EEXIST is accepted again because another process may make the folder between the two attempts.
  return makeFolders(folder.substr(0, slash)) &&
         (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST);
}

// One write may take only part of the text, so the loop drops what was taken and goes on; an
// interrupted call is repeated.
bool writeWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Hears each test's end and keeps the failed ones' selectors.
class FailedTestsListener final : public OutputFormatter {
 public:
  void suiteStarted(std::string_view suiteName) override { suite_ = suiteName; }
  void testEnded(const TestResult& result) override {
    if (result.status == TestStatus::FAILED) {
      std::string selector =
          exactSelector(result.suiteName.empty() ? suite_ : result.suiteName, result.testName);
      // A test that fails several times in a run is kept once, at the place of its first failure.
      if (seen_.insert(selector).second) {
        failed_.push_back(std::move(selector));
      }
    }
  }
  const std::vector<std::string>& failed() const noexcept { return failed_; }

 private:
  std::string suite_;
  std::set<std::string> seen_;
  std::vector<std::string> failed_;
};

std::string cacheFolder(const Settings& settings) {
  return settings.cacheFolder.value_or(".qor_cache");
}

}  // namespace

void keepFailedTestsOf(std::string path) { programPath() = std::move(path); }

const std::optional<std::string>& failedTestsProgram() noexcept { return programPath(); }

std::string failedTestsPath(std::string_view folder, std::string_view program) {
  const std::size_t slash = program.find_last_of('/');
  const std::string_view name =
      slash == std::string_view::npos ? program : program.substr(slash + 1);
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hash(16, '0');
  // The whole path is hashed, not just the name, so "/a/t" and "/b/t" get different files.
  std::uint64_t value = fnv1a(program);
  // Fills the digits from the last to the first, four bits a turn; a small hash keeps its leading
  // zeros, and the length is always 16.
  for (std::size_t i = hash.size(); i-- > 0; value >>= 4) {
    hash[i] = Digits[value & 15];
  }
  std::string path(folder);
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path.append(name).append("-").append(hash).append(".failed");
  return path;
}

std::vector<std::string> parseFailedTests(std::string_view text) {
  std::vector<std::string> selectors;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!line.empty()) {
      selectors.emplace_back(line);
    }
    // The last line may lack its newline; end + 1 would then wrap to 0 and the loop would not
    // advance.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return selectors;
}

std::string failedTestsText(const std::vector<std::string>& selectors) {
  std::string text;
  for (const std::string& selector : selectors) {
    text.append(selector).append("\n");
  }
  return text;
}

// With earlier a, b, c, existing a, b, d, ran a, d and failedNow d, the result is b, d: a ran and
// did not fail again, c is gone, b was not run and stays.
std::vector<std::string> mergeFailedTests(const std::vector<std::string>& earlier,
                                          const std::set<std::string>& existing,
                                          const std::set<std::string>& ran,
                                          const std::vector<std::string>& failedNow) {
  std::vector<std::string> merged;
  std::set<std::string> kept;
  for (const std::string& selector : earlier) {
    if (existing.count(selector) != 0 && ran.count(selector) == 0 && kept.insert(selector).second) {
      merged.push_back(selector);
    }
  }
  for (const std::string& selector : failedNow) {
    if (kept.insert(selector).second) {
      merged.push_back(selector);
    }
  }
  return merged;
}

std::vector<std::string> readFailedTests(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return parseFailedTests(text);
}

bool writeFailedTests(const std::string& path, const std::vector<std::string>& selectors) {
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && !makeFolders(path.substr(0, slash))) {
    return false;
  }
  // The process's id keeps two programs' or two runs' temporary files apart.
  const std::string temporary = path + ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return false;
  }
  // The descriptor is closed whether or not the write succeeded, and close is checked as well,
  // since it can report a write error late. Only when both succeed does the rename replace the old
  // list.
  const bool written = writeWhole(fd, failedTestsText(selectors));
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

SuitePlan applyFailedTests(SuitePlan plan, const Settings& settings) {
  if (!settings.lastFailed && !settings.failedFirst) {
    return plan;
  }
  std::set<std::string> failed;
  if (const std::optional<std::string>& program = failedTestsProgram()) {
    for (std::string& selector :
         readFailedTests(failedTestsPath(cacheFolder(settings), *program))) {
      failed.insert(std::move(selector));
    }
  }
  // The file may name only tests that this run does not select, so a filled set is not enough: at
  // least one planned test must be in it.
  const bool anyPlanned = [&] {
    for (const PlannedTests& planned : plan) {
      for (const TestCase* test : planned.tests) {
        if (failed.count(exactSelector(planned.suite->name(), test->name())) != 0) {
          return true;
        }
      }
    }
    return false;
  }();
  if (!anyPlanned) {
    if (settings.lastFailed) {
      runtime::showErrorMessage2("no failed tests recorded: every selected test runs\n");
    }
    return plan;
  }
  // When both settings are on, lastFailed decides and the other tests are left out.
  return orderFailedFirst(
      std::move(plan),
      [&failed](const Suite* suite, const TestCase* test) {
        return failed.count(exactSelector(suite->name(), test->name())) != 0;
      },
      settings.lastFailed);
}

FailedTestsRecord::FailedTestsRecord(const Settings& settings) {
  // Path and listener are set together or not at all; writeRecord relies on this when it tests
  // only path_ and then dereferences the listener.
  if (const std::optional<std::string>& program = failedTestsProgram()) {
    path_ = failedTestsPath(cacheFolder(settings), *program);
    listener_ = std::make_shared<FailedTestsListener>();
  }
}

// Counts each planned test as run, so it must be given the plan that was carried out, after the
// run: a planned test that did not run would lose its earlier entry.
void FailedTestsRecord::writeRecord(const SuitePlan& plan) const {
  if (!path_) {
    return;
  }
  // Taken from all suites, not from the plan, so that failures of tests left out of this run stay
  // in the list.
  std::set<std::string> existing;
  for (const Suite* suite : suitesInRunOrder()) {
    for (const TestCase* test : testsInRunOrder(*suite)) {
      existing.insert(exactSelector(suite->name(), test->name()));
    }
  }
  std::set<std::string> ran;
  for (const PlannedTests& planned : plan) {
    for (const TestCase* test : planned.tests) {
      ran.insert(exactSelector(planned.suite->name(), test->name()));
    }
  }
  // The cast holds because the constructor puts nothing but a FailedTestsListener there.
  const auto& failedNow = static_cast<const FailedTestsListener&>(*listener_).failed();
  // The file is read again here rather than kept from the start, so changes made to it during the
  // run go into the merge.
  writeFailedTests(*path_, mergeFailedTests(readFailedTests(*path_), existing, ran, failedNow));
}

}  // namespace qor::harness
