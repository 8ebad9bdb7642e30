// The JUnit report: records gathered from the events, turned into the document at the end. A
// test with a captured exception counts as an error, else a failed test as a failure; each gets
// one element holding every failure line it reported, oldest first.
#include "qor/harness/report/detail/junit_formatter.hpp"

#include <unistd.h>

#include <array>
#include <ctime>
#include <utility>

#include "qor/harness/report/detail/xml_text.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

std::string hostname() {
  std::array<char, 256> name{};
  // The array starts zeroed and the call is offered one byte less than it holds, so the name stays
  // terminated even when gethostname cuts a long one short.
  if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') {
    return "localhost";
  }
  return name.data();
}

// Local time in ISO 8601 without a zone designator, as JUnit's schema has it.
std::string isoTimestampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::array<char, 32> text{};
  // The text takes 19 characters and a terminator for a four-digit year. strftime gives 0 when the
  // buffer is too small, and its content must not be read then.
  if (::localtime_r(&now, &local) == nullptr ||
      std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &local) == 0) {
    return "1970-01-01T00:00:00";
  }
  return text.data();
}

// Writes its own leading space, so calls chain straight after an element's name. Only the value is
// escaped: the name must already be valid XML.
void attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  appendXmlEscaped(out, value, XmlContext::Attribute);
  out += '"';
}

void count(std::string& out, std::string_view name, std::size_t value) {
  out += ' ';
  out += name;
  out += "=\"";
  text::addInt(out, static_cast<std::int64_t>(value));
  out += '"';
}

// A test adds to at most one of failures, errors and skipped, so the passed tests are what remains
// of tests after taking off those three.
struct Counts {
  std::size_t tests = 0;
  std::size_t failures = 0;
  std::size_t errors = 0;
  std::size_t skipped = 0;
  std::uint64_t assertions = 0;

  void add(const Counts& other) noexcept {
    tests += other.tests;
    failures += other.failures;
    errors += other.errors;
    skipped += other.skipped;
    assertions += other.assertions;
  }
};

void countAttributes(std::string& out, const Counts& counts) {
  count(out, "tests", counts.tests);
  count(out, "failures", counts.failures);
  count(out, "errors", counts.errors);
  count(out, "skipped", counts.skipped);
  count(out, "assertions", counts.assertions);
}

constexpr std::string_view UnfinishedMessage = "the run ended before this test finished";
// The name of the suite and of the test case that hold the failures outside any test.
constexpr std::string_view OutsideName = "(outside any test)";

}  // namespace

// Cuts to whole microseconds and writes a negative duration as zero. 1,234,567,890 ns is 1,234,567
// microseconds, split into 1 and 234567, which gives "1.234567".
std::string junitSeconds(std::chrono::nanoseconds duration) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
  const std::int64_t magnitude = micros < 0 ? 0 : micros;
  std::string out;
  text::addInt(out, magnitude / 1'000'000);
  out += '.';
  std::string fraction;
  text::addInt(fraction, magnitude % 1'000'000);
  // The remainder is below 1,000,000 and so has at most six digits: the subtraction cannot wrap.
  // For 42 microseconds the fraction is "42", four zeros go first, and the result is "0.000042".
  out.append(6 - fraction.size(), '0');
  out += fraction;
  return out;
}

JunitFormatter::JunitFormatter(std::string path, WriteFailed writeFailed)
    : FileReport(std::move(path), std::move(writeFailed)), hostname_(hostname()) {}

void JunitFormatter::runStarted(const RunStart& runStart) {
  QOR_FRAME();
  if (runStart.repetition != 0) {
    return;
  }
  // Stands until the whole report replaces it.
  std::vector<SuiteRun> unfinished;
  for (const TestName& test : runStart.selected) {
    // Only the suite before is compared, so the selection has to keep a suite's tests together: A,
    // A, B gives two suites, but A, B, A gives three.
    if (unfinished.empty() || unfinished.back().name != test.suiteName) {
      unfinished.push_back(SuiteRun{std::string(test.suiteName), isoTimestampNow(), {}, {}, {}});
    }
    Case placeholder;
    placeholder.name = test.testName;
    placeholder.status = TestStatus::FAILED;
    // Set as an error and not as a failure, so the element is <error>. The type is left empty,
    // which drops that attribute.
    placeholder.error = Problem{{}, std::string(UnfinishedMessage)};
    unfinished.back().cases.push_back(std::move(placeholder));
  }
  // Built from the local list and not from suites_, so these invented cases cannot reach the whole
  // report.
  QOR_AT(writePlaceholder(runStart, documentOf(unfinished)));
}

void JunitFormatter::suiteStarted(std::string_view suiteName) {
  QOR_FRAME();
  // Two clocks are read: the wall clock for the timestamp a reader sees, the monotonic one for the
  // duration, which a change of the system time must not bend.
  runningSuite_ =
      SuiteRun{std::string(suiteName), isoTimestampNow(), {}, {}, MonotonicClock::now()};
}

void JunitFormatter::testStarted(std::string_view testName) {
  QOR_FRAME();
  // A new Case drops the attempts gathered in the old one, so this event has to come once for a
  // test and not once for each of its attempts.
  runningCase_ = Case{};
  runningCase_->name = testName;
  runningCase_->started = MonotonicClock::now();
}

void JunitFormatter::failureOccurred(const Failure& failure) {
  QOR_FRAME();
  if (runningCase_) {
    Case& current = *runningCase_;
    current.status = TestStatus::FAILED;
    const std::vector<std::string> lines = failureLines(failure);
    current.failureText += failureText(failure, lines);
    // The first problem of each sort is kept, while failureText grows with every failure. A test
    // whose check fails and which then throws holds both a failure and an error; documentOf lets
    // the error win, and the text still shows both.
    if (!failure.death.empty() && !current.error) {
      // A test whose process died is an error: the line says how, the text holds its report.
      current.error = Problem{"died", failure.death};
    } else if (failure.exception && !current.error) {
      // The system's own exceptions by the name they were raised with, others by their C++ type.
      const CapturedException& exception = *failure.exception;
      current.error =
          Problem{exception.foreign && !exception.dynamicType.empty() ? exception.dynamicType
                                                                      : exception.typeName,
                  exception.message};
    } else if (!failure.exception && failure.death.empty() && !current.failure) {
      // The failed check's own line is preferred, then the first reported line; with neither the
      // message is empty, but the test still counts as failed.
      std::string message = failure.check   ? checkFailureLine(*failure.check)
                            : lines.empty() ? std::string()
                                            : lines.front();
      current.failure = Problem{{}, std::move(message)};
    }
  }
  if (failure.endsRun) {
    // The process ends right after this report: what is known so far is the report.
    if (runningCase_) {
      // No testEnded will follow to bring the measured duration, so it is taken here from the
      // start of the test.
      runningCase_->duration = MonotonicClock::now() - runningCase_->started;
    }
    written_ = true;
    // The running suite and test are still in place, so document() includes them without
    // suiteEnded or testEnded having been called.
    QOR_AT(writeReport(document()));
  }
}

void JunitFormatter::attemptFailed(const TestResult& /*attempt*/) {
  QOR_FRAME();
  if (runningCase_) {
    Case& current = *runningCase_;
    // std::exchange leaves each optional empty. A plain move would leave it engaged with a
    // moved-from Problem, and failureOccurred would then take the next attempt's first problem for
    // a second one and skip it.
    current.attempts.push_back(Attempt{std::exchange(current.failure, std::nullopt),
                                       std::exchange(current.error, std::nullopt),
                                       std::exchange(current.failureText, {})});
    // The next attempt starts as passed; a failure in it sets the status again.
    current.status = TestStatus::OK;
  }
}

void JunitFormatter::testEnded(const TestResult& testResult) {
  QOR_FRAME();
  Case finished = runningCase_ ? std::move(*runningCase_) : Case{};
  // A moved-from optional still counts as engaged. Without the reset, document() would add an
  // emptied test to the running suite.
  runningCase_.reset();
  // With three failing attempts, the list holds 1 and 2 and the third still stands in the case's
  // own fields. It is appended, the first moves into those fields, and 2 and 3 remain as the
  // reruns.
  if (testResult.status == TestStatus::FAILED && !finished.attempts.empty()) {
    // The first attempt is the failure; the last joins the reruns.
    finished.attempts.push_back(Attempt{std::exchange(finished.failure, std::nullopt),
                                        std::exchange(finished.error, std::nullopt),
                                        std::exchange(finished.failureText, {})});
    // Taken only after the push_back, which may move the list's elements and leave an earlier
    // reference dangling.
    Attempt& first = finished.attempts.front();
    finished.failure = std::move(first.failure);
    finished.error = std::move(first.error);
    finished.failureText = std::move(first.failureText);
    finished.attempts.erase(finished.attempts.begin());
  } else if (testResult.status != TestStatus::OK) {
    // Only a passed test is flaky.
    finished.attempts.clear();
  }
  // The result has the last word: its status replaces the one that failureOccurred and
  // attemptFailed kept while the test ran.
  finished.name = testResult.testName;
  finished.status = testResult.status;
  finished.duration = testResult.duration;
  finished.skipReason = testResult.skipReason;
  finished.checks = testResult.checks;
  finished.tags = testResult.tags;
  if (runningSuite_) {
    runningSuite_->cases.push_back(std::move(finished));
  }
}

void JunitFormatter::suiteEnded() {
  QOR_FRAME();
  if (runningSuite_) {
    runningSuite_->duration = MonotonicClock::now() - runningSuite_->started;
    suites_.push_back(std::move(*runningSuite_));
    // The suite now stands in suites_; left engaged here as well, it would appear twice in the
    // document.
    runningSuite_.reset();
  }
}

void JunitFormatter::runEnded(const RunSummary& summary) {
  QOR_FRAME();
  // Added before the document is made, since documentOf reads it. Repetitions add up: two runs of
  // 3 s give a total time of 6 s.
  wallTime_ += summary.wallTime;
  if (summary.last) {
    written_ = true;
    QOR_AT(writeReport(document()));
  }
}

void JunitFormatter::failureOutsideTests(std::string_view message, std::string_view text) {
  QOR_FRAME();
  // The first failure makes the suite and gives the message; later ones only add their text to its
  // single case, so the count stays at one however many arrive.
  if (!outside_) {
    Case failed;
    failed.name = OutsideName;
    failed.status = TestStatus::FAILED;
    failed.failure = Problem{{}, std::string(message)};
    outside_ = SuiteRun{std::string(OutsideName), isoTimestampNow(), {std::move(failed)}, {}, {}};
  }
  outside_->cases.front().failureText += text;
  // Before the whole report is written nothing needs doing, as document() will include this suite.
  // Afterwards no other event would bring it into the file.
  if (written_) {
    QOR_AT(writeReport(document()));
  }
}

std::string JunitFormatter::document() const {
  // The usual end of a run: the gathered suites are used as they are, without copying them.
  if (!runningSuite_ && !outside_) {
    return documentOf(suites_);
  }
  std::vector<SuiteRun> suites = suites_;
  if (runningSuite_) {
    suites.push_back(*runningSuite_);
    // The stored duration is still zero, because suiteEnded sets it; the copy gets the time up to
    // now, and the running suite itself is not changed.
    suites.back().duration = MonotonicClock::now() - runningSuite_->started;
    if (runningCase_) {
      suites.back().cases.push_back(*runningCase_);
    }
  }
  if (outside_) {
    suites.push_back(*outside_);
  }
  return documentOf(suites);
}

void JunitFormatter::appendAttempts(std::string& out, const std::vector<Attempt>& attempts,
                                    std::string_view kind) {
  for (const Attempt& attempt : attempts) {
    // An error goes before a failure, as for the test itself, so kind "flaky" gives flakyError or
    // flakyFailure. An attempt with neither becomes a Failure with an empty type and message.
    const Problem* problem = attempt.error     ? &*attempt.error
                             : attempt.failure ? &*attempt.failure
                                               : nullptr;
    const std::string element = std::string(kind) + (attempt.error ? "Error" : "Failure");
    out += "      <";
    out += element;
    attribute(out, "type", problem != nullptr ? problem->type : std::string());
    attribute(out, "message", problem != nullptr ? problem->message : std::string());
    out += "><stackTrace>";
    appendXmlEscaped(out, attempt.failureText, XmlContext::Text);
    out += "</stackTrace></";
    out += element;
    out += ">\n";
  }
}

std::string JunitFormatter::documentOf(const std::vector<SuiteRun>& suites) const {
  // The element a test's outcome gives: "error", "failure", "skipped", or none when it passed.
  const auto elementOf = [](const Case& test) -> std::string_view {
    if (test.status == TestStatus::FAILED) {
      // A failed test without any recorded problem still counts as a failure, so no failed test is
      // shown as passed.
      return test.error ? "error" : "failure";
    }
    return test.status == TestStatus::SKIPPED ? "skipped" : "";
  };
  // The counts stand before the cases they count: a first pass makes them, so that the
  // document is written once, in place.
  std::vector<Counts> suiteCounts(suites.size());
  Counts total;
  for (std::size_t i = 0; i < suites.size(); ++i) {
    Counts& counts = suiteCounts[i];
    for (const Case& test : suites[i].cases) {
      ++counts.tests;
      // Both passes ask the same lambda, so the counts in the attributes always match the elements
      // written below them.
      const std::string_view element = elementOf(test);
      counts.errors += element == "error" ? 1 : 0;
      counts.failures += element == "failure" ? 1 : 0;
      counts.skipped += element == "skipped" ? 1 : 0;
      counts.assertions += test.checks;
    }
    total.add(counts);
  }

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites";
  countAttributes(out, total);
  // The time of the ended runs and not the sum of the suites' durations. The placeholder is
  // written before any run has ended, so it shows 0.000000.
  attribute(out, "time", junitSeconds(wallTime_));
  out += ">\n";
  for (std::size_t i = 0; i < suites.size(); ++i) {
    const SuiteRun& suite = suites[i];
    out += "  <testsuite";
    attribute(out, "name", suite.name);
    countAttributes(out, suiteCounts[i]);
    attribute(out, "time", junitSeconds(suite.duration));
    attribute(out, "timestamp", suite.timestamp);
    attribute(out, "hostname", hostname_);
    out += ">\n";
    for (const Case& test : suite.cases) {
      out += "    <testcase";
      attribute(out, "name", test.name);
      attribute(out, "classname", suite.name);
      count(out, "assertions", test.checks);
      attribute(out, "time", junitSeconds(test.duration));
      const std::string_view element = elementOf(test);
      // A passed test with no tags and no failed attempts has nothing to hold, so its element
      // closes itself.
      if (element.empty() && test.tags.empty() && test.attempts.empty()) {
        out += "/>\n";
        continue;
      }
      out += ">\n";
      if (!test.tags.empty()) {
        out += "      <properties>\n";
        for (const std::string& tag : test.tags) {
          out += "        <property name=\"tag\"";
          attribute(out, "value", tag);
          out += "/>\n";
        }
        out += "      </properties>\n";
      }
      // Passed, but with tags or earlier failed attempts. When only tags brought it here, the list
      // is empty and nothing is added.
      if (element.empty()) {
        appendAttempts(out, test.attempts, "flaky");
        out += "    </testcase>\n";
        continue;
      }
      // No attempts are written here: testEnded clears them for a test that neither passed nor
      // failed.
      if (element == "skipped") {
        out += "      <skipped";
        if (!test.skipReason.empty()) {
          attribute(out, "message", test.skipReason);
        }
        out += "/>\n    </testcase>\n";
        continue;
      }
      // Null when the test failed without a recorded problem; the element is then written with an
      // empty message and whatever text there is.
      const Problem* problem = test.error ? &*test.error : test.failure ? &*test.failure : nullptr;
      out += "      <";
      out += element;
      if (problem != nullptr && !problem->type.empty()) {
        attribute(out, "type", problem->type);
      }
      attribute(out, "message", problem != nullptr ? problem->message : std::string());
      out += '>';
      appendXmlEscaped(out, test.failureText, XmlContext::Text);
      out += "</";
      out += element;
      out += ">\n";
      // The reruns follow the main element, which shows the first attempt, so the attempts read in
      // the order they ran.
      appendAttempts(out, test.attempts, "rerun");
      out += "    </testcase>\n";
    }
    out += "  </testsuite>\n";
  }
  out += "</testsuites>\n";
  return out;
}

std::shared_ptr<FileReport> makeJunitReport(std::string path, FileReport::WriteFailed writeFailed) {
  return std::make_shared<JunitFormatter>(std::move(path), std::move(writeFailed));
}

}  // namespace qor::harness
