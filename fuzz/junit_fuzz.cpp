// Fuzzes the JUnit writer. Input: a flag byte (bits 0-1 the test's status, bit 2 a failure is
// reported, bit 3 it carries a failed check, bit 4 a captured exception; bit 5 a second failure
// with texts of its own follows, bit 6 it carries a check, bit 7 an exception), then
// NUL-separated suite name, test name, check expression, operand text, operand value, context
// line, exception type, exception message, stack trace, the exception's dynamic type, the skip
// reason and up to two section names. The report the formatter writes when the run starts
// (every selected test unfinished), and the one it writes when the last run ends, must be
// well-formed XML 1.0 in UTF-8 by a strict reader written here, give back every text as a plain
// model replaces what XML cannot carry, and say what a model of the failure lines says; between
// the two, the file must not change.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"
#include "qor/harness/report/detail/junit_formatter.hpp"
#include "qor/text/utf8.hpp"

namespace {

using qor::fuzz::require;
using qor::harness::TestStatus;
using qor::text::appendUtf8;

// ---- UTF-8 and the characters XML 1.0 allows

bool isXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// What a reader must get back for a text: each byte that starts no well-formed sequence, and
// each character XML cannot carry, is U+FFFD; everything else is kept.
std::string modelReadBack(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto decoded = qor::fuzz::decodeUtf8(bytes, i);
    if (!decoded) {
      appendUtf8(out, 0xFFFD);
      ++i;
      continue;
    }
    appendUtf8(out, isXmlChar(decoded->first) ? decoded->first : char32_t{0xFFFD});
    i += decoded->second;
  }
  return out;
}

// ---- A strict reader for the subset the writer produces: the declaration, elements,
// attributes, text, the five entities and character references. No comments, CDATA,
// processing instructions or doctype; anything outside XML 1.0 is a finding.

struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // the character data directly inside, concatenated
  std::vector<Element> children;

  const std::string* attribute(std::string_view wanted) const {
    for (const auto& [key, value] : attributes) {
      if (key == wanted) {
        return &value;
      }
    }
    return nullptr;
  }
};

class XmlReader {
 public:
  explicit XmlReader(std::string_view document) : doc_(document) {}

  Element readDocument() {
    // Every byte is a well-formed XML character before any markup is looked at.
    for (std::size_t i = 0; i < doc_.size();) {
      const auto decoded = qor::fuzz::decodeUtf8(doc_, i);
      require(decoded && isXmlChar(decoded->first), "the document holds a byte XML forbids");
      i += decoded->second;
    }
    constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    require(doc_.starts_with(Declaration), "the document does not open with its declaration");
    pos_ = Declaration.size();
    skipSpace();
    Element root = readElement();
    skipSpace();
    require(pos_ == doc_.size(), "text after the root element");
    return root;
  }

 private:
  bool more() const { return pos_ < doc_.size(); }
  char peek() const { return more() ? doc_[pos_] : '\0'; }
  void expect(char c) {
    require(peek() == c, "XML: expected '" + std::string(1, c) + "' at " + std::to_string(pos_));
    ++pos_;
  }
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void skipSpace() {
    while (more() && isSpace(peek())) {
      ++pos_;
    }
  }
  static bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  }
  static bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  std::string readName() {
    require(isNameStart(peek()), "XML: a name expected at " + std::to_string(pos_));
    const std::size_t start = pos_;
    while (more() && isNameChar(peek())) {
      ++pos_;
    }
    return std::string(doc_.substr(start, pos_ - start));
  }

  // The character a reference at '&' stands for, appended to out.
  void readReference(std::string& out) {
    expect('&');
    const std::size_t semicolon = doc_.find(';', pos_);
    require(semicolon != std::string_view::npos, "XML: unterminated reference");
    const std::string_view body = doc_.substr(pos_, semicolon - pos_);
    pos_ = semicolon + 1;
    constexpr std::pair<std::string_view, char> Entities[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [name, c] : Entities) {
      if (body == name) {
        out += c;
        return;
      }
    }
    require(body.size() >= 2 && body[0] == '#', "XML: unknown entity &" + std::string(body) + ";");
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    require(!digits.empty() && digits.size() <= 8, "XML: bad character reference");
    char32_t value = 0;
    for (const char d : digits) {
      int digit = -1;
      if (d >= '0' && d <= '9') {
        digit = d - '0';
      } else if (hex && d >= 'a' && d <= 'f') {
        digit = d - 'a' + 10;
      } else if (hex && d >= 'A' && d <= 'F') {
        digit = d - 'A' + 10;
      }
      require(digit >= 0, "XML: bad digit in a character reference");
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    require(isXmlChar(value), "XML: a character reference to a forbidden character");
    appendUtf8(out, value);
  }

  // A literal line break as a reader delivers it: CR LF and a lone CR become LF.
  void readLiteral(std::string& out) {
    if (peek() == '\r') {
      ++pos_;
      if (peek() == '\n') {
        ++pos_;
      }
      out += '\n';
      return;
    }
    out += doc_[pos_++];
  }

  std::string readAttributeValue() {
    const char quote = peek();
    require(quote == '"' || quote == '\'', "XML: attribute value without quotes");
    ++pos_;
    std::string value;
    while (more() && peek() != quote) {
      require(peek() != '<', "XML: '<' in an attribute value");
      if (peek() == '&') {
        readReference(value);
      } else {
        // Attribute normalisation: a literal white space character reads as a space.
        std::string literal;
        readLiteral(literal);
        value += literal == "\n" || literal == "\t" ? std::string(" ") : literal;
      }
    }
    expect(quote);
    return value;
  }

  Element readElement() {
    expect('<');
    Element element;
    element.name = readName();
    while (true) {
      const bool spaced = more() && isSpace(peek());
      skipSpace();
      if (peek() == '/' || peek() == '>') {
        break;
      }
      require(spaced, "XML: attributes not separated by white space");
      std::string name = readName();
      require(element.attribute(name) == nullptr, "XML: attribute " + name + " given twice");
      skipSpace();
      expect('=');
      skipSpace();
      element.attributes.emplace_back(std::move(name), readAttributeValue());
    }
    if (peek() == '/') {
      ++pos_;
      expect('>');
      return element;
    }
    expect('>');
    while (true) {
      require(more(), "XML: element " + element.name + " is not closed");
      if (doc_.substr(pos_, 2) == "</") {
        pos_ += 2;
        require(readName() == element.name, "XML: end tag does not match " + element.name);
        skipSpace();
        expect('>');
        return element;
      }
      if (peek() == '<') {
        require(doc_.substr(pos_, 2) != "<!" && doc_.substr(pos_, 2) != "<?",
                "XML: markup the writer never produces");
        element.children.push_back(readElement());
      } else if (peek() == '&') {
        readReference(element.text);
      } else {
        require(doc_.substr(pos_, 3) != "]]>", "XML: \"]]>\" in text");
        readLiteral(element.text);
      }
    }
  }

  std::string_view doc_;
  std::size_t pos_ = 0;
};

// ---- The input and what the document must say about it

struct Input {
  TestStatus status = TestStatus::OK;
  bool reportsFailure = false;
  bool hasCheck = false;
  bool hasException = false;
  bool reportsSecond = false;
  bool secondHasCheck = false;
  bool secondHasException = false;
  std::string suite, test, expression, operandText, operandValue, exceptionType, exceptionMessage,
      stackTrace, dynamicType, skipReason;
  std::optional<std::string> context;  // the context line, when the input has its field
  std::vector<std::string> sections;
};

constexpr std::size_t SectionField = 11;
constexpr std::size_t MaxSections = 2;

Input readInput(const std::uint8_t* data, std::size_t size) {
  Input input;
  const unsigned flags = size > 0 ? data[0] : 0;
  const unsigned status = flags & 3U;
  input.status = status == 1   ? TestStatus::FAILED
                 : status == 2 ? TestStatus::SKIPPED
                               : TestStatus::OK;
  input.reportsFailure = (flags & 4U) != 0;
  input.hasCheck = (flags & 8U) != 0;
  input.hasException = (flags & 16U) != 0;
  input.reportsSecond = (flags & 32U) != 0;
  input.secondHasCheck = (flags & 64U) != 0;
  input.secondHasException = (flags & 128U) != 0;
  const auto fields = qor::fuzz::splitFields(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0,
                                             SectionField + MaxSections);
  const auto field = [&](std::size_t i) {
    return i < fields.size() ? std::string(fields[i]) : std::string();
  };
  input.suite = field(0);
  input.test = field(1);
  input.expression = field(2);
  input.operandText = field(3);
  input.operandValue = field(4);
  if (fields.size() > 5) {
    input.context = field(5);
  }
  input.exceptionType = field(6);
  input.exceptionMessage = field(7);
  input.stackTrace = field(8);
  input.dynamicType = field(9);
  input.skipReason = field(10);
  for (std::size_t i = SectionField; i < fields.size(); ++i) {
    input.sections.emplace_back(fields[i]);
  }
  return input;
}

// The model's foreign exception: its recorded type reads as qor records one from outside its
// hierarchy ("<foreign exception>"), here anything in angle brackets' first place.
bool isForeign(std::string_view exceptionType) {
  return !exceptionType.empty() && exceptionType.front() == '<';
}

// What one failure report carries, as the fuzz input gives it and as the Failure is built.
struct Report {
  std::vector<std::string> sections;
  std::vector<std::string> messages;
  std::optional<std::string> expression;  // a failed check, with one operand
  std::string operandText, operandValue;
  bool hasException = false;
  std::string exceptionType, dynamicType, exceptionMessage, stackTrace;
};

constexpr const char* CheckFile = "fuzz/junit.cpp";

qor::harness::Failure failureOf(const Report& report) {
  qor::harness::Failure failure;
  failure.sections = report.sections;
  failure.messages = report.messages;
  if (report.expression) {
    qor::harness::CheckFailure check;
    check.file = CheckFile;
    check.line = 3;
    check.column = 5;
    check.expression = *report.expression;
    check.operands.push_back({report.operandText, report.operandValue});
    failure.check = std::move(check);
  }
  if (report.hasException) {
    qor::harness::CapturedException exception;
    exception.typeName = report.exceptionType;
    exception.dynamicType = report.dynamicType;
    exception.foreign = isForeign(report.exceptionType);
    exception.message = report.exceptionMessage;
    exception.stackTrace = report.stackTrace;
    failure.exception = std::move(exception);
  }
  return failure;
}

// The lines the console shows for a report: the section path, the check's line and its operand,
// the exception's line, then the context lines.
std::vector<std::string> modelLines(const Report& report) {
  std::vector<std::string> lines;
  if (!report.sections.empty()) {
    std::string path = "in section: " + report.sections[0];
    for (std::size_t i = 1; i < report.sections.size(); ++i) {
      path += " / " + report.sections[i];
    }
    lines.push_back(path);
  }
  if (report.expression) {
    lines.push_back(std::string(CheckFile) + "(3, 5): Check failed: " + *report.expression);
    lines.push_back(report.operandText + " was " + report.operandValue);
  }
  if (report.hasException) {
    lines.push_back("Unhandled exception: " + report.exceptionMessage + " [" +
                    report.exceptionType + "]");
  }
  lines.insert(lines.end(), report.messages.begin(), report.messages.end());
  return lines;
}

// The reports the input asks for, oldest first: its own texts, then a second one with fixed
// texts, so that which report an element's attributes come from can be told apart.
std::vector<Report> reportsOf(const Input& input) {
  std::vector<Report> reports;
  if (input.reportsFailure) {
    Report first;
    first.sections = input.sections;
    if (input.context) {
      first.messages.push_back(*input.context);
    }
    if (input.hasCheck) {
      first.expression = input.expression;
    }
    first.operandText = input.operandText;
    first.operandValue = input.operandValue;
    first.hasException = input.hasException;
    first.exceptionType = input.exceptionType;
    first.dynamicType = input.dynamicType;
    first.exceptionMessage = input.exceptionMessage;
    first.stackTrace = input.stackTrace;
    reports.push_back(std::move(first));
  }
  if (input.reportsSecond) {
    Report second;
    second.messages = {"second context"};
    if (input.secondHasCheck) {
      second.expression = "second == report";
    }
    second.operandText = "second";
    second.operandValue = "2";
    second.hasException = input.secondHasException;
    second.exceptionType = "SecondError";
    second.exceptionMessage = "second exception";
    second.stackTrace = "second trace\n";
    reports.push_back(std::move(second));
  }
  return reports;
}

// What the test's <failure> or <error> says: an error, from the first report with an exception
// (its dynamic type, else its type name), when there is one; else a failure, from the first
// report (its check's line, else its first line). The text is every report's trace, then its
// lines, each ending in a line break.
struct Problem {
  bool isError = false;
  std::optional<std::string> type;
  std::string message;
  std::string text;
};

Problem modelProblem(const std::vector<Report>& reports) {
  Problem problem;
  const Report* firstError = nullptr;
  const Report* firstFailure = nullptr;
  for (const Report& report : reports) {
    const std::vector<std::string> lines = modelLines(report);
    if (report.hasException) {
      problem.text += report.stackTrace;
      firstError = firstError != nullptr ? firstError : &report;
    } else {
      firstFailure = firstFailure != nullptr ? firstFailure : &report;
    }
    for (const std::string& line : lines) {
      problem.text += line + "\n";
    }
  }
  if (firstError != nullptr) {
    problem.isError = true;
    // A foreign exception is named by its C++ type when that is known.
    const std::string& type =
        isForeign(firstError->exceptionType) && !firstError->dynamicType.empty()
            ? firstError->dynamicType
            : firstError->exceptionType;
    if (!type.empty()) {
      problem.type = type;
    }
    problem.message = firstError->exceptionMessage;
  } else if (firstFailure != nullptr) {
    const std::vector<std::string> lines = modelLines(*firstFailure);
    problem.message =
        firstFailure->expression
            ? std::string(CheckFile) + "(3, 5): Check failed: " + *firstFailure->expression
        : lines.empty() ? std::string()
                        : lines.front();
  }
  return problem;
}

// Seconds with six decimals, the microseconds cut off below.
std::string modelSeconds(std::chrono::nanoseconds duration) {
  const long long micros = duration.count() / 1000;
  char text[64];
  std::snprintf(text, sizeof text, "%lld.%06lld", micros / 1000000, micros % 1000000);
  return text;
}

const Element& onlyChild(const Element& parent, std::string_view name) {
  require(parent.children.size() == 1 && parent.children[0].name == name,
          parent.name + " does not hold exactly one " + std::string(name));
  return parent.children[0];
}

void requireAttribute(const Element& element, std::string_view name, std::string_view want) {
  const std::string* value = element.attribute(name);
  require(value != nullptr, element.name + " has no " + std::string(name));
  require(*value == want, element.name + "'s " + std::string(name) + " reads back as \"" + *value +
                              "\", want \"" + std::string(want) + "\"");
}

void requireCounts(const Element& element, std::size_t failures, std::size_t errors,
                   std::size_t skipped) {
  requireAttribute(element, "tests", "1");
  requireAttribute(element, "failures", std::to_string(failures));
  requireAttribute(element, "errors", std::to_string(errors));
  requireAttribute(element, "skipped", std::to_string(skipped));
}

// The one test case of the one suite, with the root's and the suite's counts and the root's time.
const Element& onlyCase(const Element& root, const Input& input, std::string_view caseTime,
                        std::string_view rootTime, std::size_t failures, std::size_t errors,
                        std::size_t skipped) {
  require(root.name == "testsuites", "the root is not testsuites");
  requireCounts(root, failures, errors, skipped);
  requireAttribute(root, "time", rootTime);
  const Element& suite = onlyChild(root, "testsuite");
  requireAttribute(suite, "name", modelReadBack(input.suite));
  requireCounts(suite, failures, errors, skipped);
  const Element& testCase = onlyChild(suite, "testcase");
  requireAttribute(testCase, "name", modelReadBack(input.test));
  requireAttribute(testCase, "classname", modelReadBack(input.suite));
  requireAttribute(testCase, "time", caseTime);
  return testCase;
}

// The report that stands from the run's start: the selected test, unfinished, as an error.
void checkUnfinished(const std::string& document, const Input& input) {
  const Element root = XmlReader(document).readDocument();
  const Element& testCase = onlyCase(root, input, "0.000000", "0.000000", 0, 1, 0);
  const Element& error = onlyChild(testCase, "error");
  require(error.attributes.size() == 1 && error.children.empty() && error.text.empty(),
          "the unfinished test's error holds more than its message");
  requireAttribute(error, "message", "the run ended before this test finished");
}

// The report of the run as the input's events tell it.
void checkFinished(const std::string& document, const Input& input, std::string_view rootTime) {
  const Element root = XmlReader(document).readDocument();
  if (input.status == TestStatus::OK) {
    const Element& testCase = onlyCase(root, input, "0.000001", rootTime, 0, 0, 0);
    require(testCase.children.empty(), "a passed test has a child element");
    return;
  }
  if (input.status == TestStatus::SKIPPED) {
    const Element& testCase = onlyCase(root, input, "0.000001", rootTime, 0, 0, 1);
    const Element& skipped = onlyChild(testCase, "skipped");
    require(skipped.children.empty() && skipped.text.empty(), "skipped is not empty");
    if (input.skipReason.empty()) {
      require(skipped.attributes.empty(), "a skip without a reason has attributes");
    } else {
      require(skipped.attributes.size() == 1, "skipped has more than its message");
      requireAttribute(skipped, "message", modelReadBack(input.skipReason));
    }
    return;
  }
  const Problem want = modelProblem(reportsOf(input));
  const Element& testCase =
      onlyCase(root, input, "0.000001", rootTime, want.isError ? 0 : 1, want.isError ? 1 : 0, 0);
  const Element& problem = onlyChild(testCase, want.isError ? "error" : "failure");
  requireAttribute(problem, "message", modelReadBack(want.message));
  if (want.type) {
    requireAttribute(problem, "type", modelReadBack(*want.type));
  } else {
    require(problem.attribute("type") == nullptr, "a failure without a type has one");
  }
  require(problem.attributes.size() == (want.type ? 2U : 1U),
          "the failure element has attributes besides its type and message");
  require(problem.children.empty(), "the failure element has children");
  require(problem.text == modelReadBack(want.text),
          "the failure text does not read back: \"" + problem.text + "\"");
}

// The report's path, in a directory of this process's own, removed at exit.
std::string reportDirectory;
std::string reportPath;

void removeReport() {
  ::unlink(reportPath.c_str());
  ::rmdir(reportDirectory.c_str());
}

std::string fileText(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  require(fd >= 0, "the report file cannot be opened");
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    require(got > 0, "the report file cannot be read");
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// Memory-backed /dev/shm when there is one: every input writes the report twice, and a disk
// file system's renames cost several times the rest of the work.
std::string temporaryRoot() {
  if (::access("/dev/shm", W_OK | X_OK) == 0) {
    return "/dev/shm";
  }
  const char* temporary = std::getenv("TMPDIR");
  return temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = temporaryRoot() + "/qor-junit-fuzz-XXXXXX";
  require(::mkdtemp(pattern.data()) != nullptr, "no temporary directory for the report");
  reportDirectory = pattern;
  reportPath = reportDirectory + "/junit.xml";
  std::atexit(removeReport);
  qor::fuzz::beforeFinding = removeReport;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = readInput(data, size);
  const std::vector<Report> reports = reportsOf(input);
  // Two runs of QORTEST_REPEAT, the tests heard in the first; their wall times add up.
  const std::chrono::nanoseconds firstWall{static_cast<long long>(size) * 123456789LL};
  const std::chrono::nanoseconds secondWall{(size > 0 ? data[0] : 0) * 1000003LL + 999};

  ::unlink(reportPath.c_str());
  qor::harness::JunitFormatter formatter(reportPath);
  const qor::harness::TestName selected[] = {{input.suite, input.test}};
  formatter.runStarted({selected, 0, 2});
  const std::string unfinished = fileText(reportPath);
  checkUnfinished(unfinished, input);

  formatter.suiteStarted(input.suite);
  formatter.testStarted(input.test);
  for (const Report& report : reports) {
    formatter.failureOccurred(failureOf(report));
  }
  formatter.testEnded(
      {input.suite, input.test, input.status, std::chrono::nanoseconds{1500}, input.skipReason});
  formatter.suiteEnded();
  formatter.runEnded({0, 0, 0, firstWall, 0, false});

  // Only the last run's end writes the whole report; until then the unfinished one stands.
  formatter.runStarted({selected, 1, 2});
  require(fileText(reportPath) == unfinished, "the report was written before the last run ended");
  formatter.runEnded({0, 0, 0, secondWall, 1, true});
  const std::string written = fileText(reportPath);
  require(written == formatter.document(), "the written report is not the document");
  checkFinished(written, input, modelSeconds(firstWall + secondWall));
  return 0;
}
