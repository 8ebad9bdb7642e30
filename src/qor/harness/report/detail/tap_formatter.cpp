// The TAP report: test lines appended as the tests end, the plan and the closing lines put
// around them whenever the document is written.
#include "qor/harness/report/detail/tap_formatter.hpp"

#include <utility>
#include <vector>

#include "qor/runtime/frames.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

constexpr std::string_view Header = "TAP version 13\n";
constexpr std::string_view UnfinishedLine =
    "Bail out! the run ended before its report was written\n";
constexpr std::string_view AbortLine = "Bail out! the run stopped at its first failure\n";

void addNumber(std::string& out, std::uint64_t value) {
  text::addInt(out, static_cast<std::int64_t>(value));
}

// A description or directive text on one line: "#" would start a directive and a line break a
// new line, so "\" and "#" are escaped as TAP has it and control characters become spaces.
void appendLineText(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\\' || c == '#') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
      out += ' ';
    } else {
      out += c;
    }
  }
}

// A YAML double-quoted scalar: every control character escaped, so that any text stays one line.
void appendYamlQuoted(std::string& out, std::string_view text) {
  constexpr std::string_view Hex = "0123456789ABCDEF";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += Hex[byte >> 4];
      out += Hex[byte & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
}

// A YAML sequence item of one line of text. TAP::Parser's reader takes an item whose first word
// ends in ":" and a space for a mapping, quotes or not: such a colon is written escaped, which
// every YAML reader reads back as the colon.
void appendYamlItem(std::string& out, std::string_view text) {
  std::string quoted;
  appendYamlQuoted(quoted, text);
  std::size_t at = 0;
  for (; at < quoted.size() && quoted[at] != ' '; ++at) {
    if (quoted[at] == ':') {
      quoted.replace(at, 1, "\\x3A");
    }
  }
  at = quoted.find_first_not_of(' ', at);
  if (at != std::string::npos && quoted[at] == ':') {
    quoted.replace(at, 1, "\\x3A");
  }
  out += "    - ";
  out += quoted;
  out += '\n';
}

// The YAML block after a "not ok" line, indented two spaces under it.
void appendYamlBlock(std::string& out, std::string_view message, std::string_view severity,
                     std::string_view text) {
  out += "  ---\n  message: ";
  appendYamlQuoted(out, message);
  out += "\n  severity: ";
  out += severity;
  out += '\n';
  if (!text.empty()) {
    out += "  lines:\n";
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) {
        end = text.size();
      }
      appendYamlItem(out, text.substr(start, end - start));
      start = end + 1;
    }
  }
  out += "  ...\n";
}

}  // namespace

TapFormatter::TapFormatter(std::string path, WriteFailed writeFailed)
    : FileReport(std::move(path), std::move(writeFailed)) {}

void TapFormatter::runStarted(const RunStart& runStart) {
  QOR_FRAME();
  if (runStart.repetition != 0) {
    return;
  }
  plan_ = static_cast<std::uint64_t>(runStart.selectedCount()) * runStart.repetitions;
  std::string placeholder(Header);
  placeholder += "1..";
  addNumber(placeholder, plan_);
  placeholder += '\n';
  placeholder += UnfinishedLine;
  QOR_AT(writePlaceholder(runStart, placeholder));
}

void TapFormatter::suiteStarted(std::string_view suiteName) {
  QOR_FRAME();
  suiteName_ = suiteName;
}

void TapFormatter::testStarted(std::string_view testName) {
  QOR_FRAME();
  testName_ = testName;
  testRunning_ = true;
  problems_ = Problems{};
}

void TapFormatter::failureOccurred(const Failure& failure) {
  QOR_FRAME();
  if (testRunning_) {
    const std::vector<std::string> lines = failureLines(failure);
    if (problems_.text.empty()) {
      problems_.message = failure.check   ? checkFailureLine(*failure.check)
                          : lines.empty() ? std::string()
                                          : lines.front();
    }
    problems_.text += failureText(failure, lines);
    problems_.error = problems_.error || failure.exception || !failure.death.empty();
  }
  if (failure.endsRun) {
    // The process ends right after this report: the failed test is the last line.
    if (testRunning_) {
      QOR_AT(testEnded(TestResult{suiteName_, testName_, TestStatus::FAILED, {}, {}}));
    }
    bailOut_ = AbortLine;
    written_ = true;
    QOR_AT(writeReport(document()));
  }
}

void TapFormatter::testEnded(const TestResult& testResult) {
  QOR_FRAME();
  if (!bailOut_.empty()) {
    return;  // the abort has written the stopped test already
  }
  testRunning_ = false;
  ++number_;
  if (testResult.status == TestStatus::FAILED) {
    body_ += "not ";
  }
  body_ += "ok ";
  addNumber(body_, number_);
  body_ += " - ";
  appendLineText(body_, testResult.suiteName.empty() ? suiteName_ : testResult.suiteName);
  body_ += "::";
  appendLineText(body_, testResult.testName);
  if (testResult.status == TestStatus::SKIPPED) {
    body_ += " # SKIP";
    if (!testResult.skipReason.empty()) {
      body_ += ' ';
      appendLineText(body_, testResult.skipReason);
    }
  }
  body_ += '\n';
  if (testResult.status == TestStatus::FAILED) {
    // A test run again holds every attempt's failures here.
    appendYamlBlock(body_, problems_.message, problems_.error ? "error" : "fail", problems_.text);
  }
  if (testResult.flaky()) {
    body_ += "# flaky: passed on attempt ";
    addNumber(body_, testResult.attempts);
    body_ += '\n';
  } else if (testResult.status == TestStatus::FAILED && testResult.attempts > 1) {
    body_ += "# failed on each of ";
    addNumber(body_, testResult.attempts);
    body_ += " attempts\n";
  }
  problems_ = Problems{};
}

void TapFormatter::runEnded(const RunSummary& summary) {
  QOR_FRAME();
  if (summary.last) {
    written_ = true;
    QOR_AT(writeReport(document()));
  }
}

void TapFormatter::failureOutsideTests(std::string_view message, std::string_view text) {
  QOR_FRAME();
  if (outsideText_.empty()) {
    outsideMessage_ = message;
  }
  outsideText_ += text;
  if (written_) {
    QOR_AT(writeReport(document()));
  }
}

std::string TapFormatter::document() const {
  std::string out(Header);
  out += "1..";
  addNumber(out, plan_);
  out += '\n';
  out += body_;
  if (!outsideText_.empty()) {
    // Comments first: "Bail out!" ends what a consumer reads.
    std::size_t start = 0;
    while (start < outsideText_.size()) {
      std::size_t end = outsideText_.find('\n', start);
      if (end == std::string::npos) {
        end = outsideText_.size();
      }
      out += "# ";
      appendLineText(out, std::string_view(outsideText_).substr(start, end - start));
      out += '\n';
      start = end + 1;
    }
  }
  if (!bailOut_.empty()) {
    out += bailOut_;
  } else if (!outsideText_.empty()) {
    out += "Bail out! a failure outside any test: ";
    appendLineText(out, outsideMessage_);
    out += '\n';
  }
  return out;
}

std::shared_ptr<FileReport> makeTapReport(std::string path, FileReport::WriteFailed writeFailed) {
  return std::make_shared<TapFormatter>(std::move(path), std::move(writeFailed));
}

}  // namespace qor::harness
