// Fuzzes the JUnit writer. Input: a flag byte (bits 0-1 the test's status, bit 2 a failure is
// reported, bit 3 it carries a failed check, bit 4 a captured exception), then NUL-separated
// suite name, test name, check message, operand text, operand value, checkpoint line, exception
// type, exception message and stack trace. The document fed through the formatter's events must
// be well-formed XML 1.0 in UTF-8 by a strict reader written here, and give back every text as
// a plain model replaces what XML cannot carry.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"
#include "qor/harness/report/detail/junit_formatter.hpp"

namespace {

using qor::fuzz::require;
using qor::harness::TestStatus;

// ---- UTF-8 and the characters XML 1.0 allows

// The code point of the well-formed UTF-8 sequence at `at` and its length, or nullopt.
std::optional<std::pair<char32_t, std::size_t>> decodeUtf8(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    return std::pair{char32_t{lead}, std::size_t{1}};
  } else if ((lead & 0xE0U) == 0xC0U) {
    length = 2;
    value = lead & 0x1FU;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3;
    value = lead & 0x0FU;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4;
    value = lead & 0x07U;
  } else {
    return std::nullopt;
  }
  if (bytes.size() - at < length) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0U) != 0x80U) {
      return std::nullopt;
    }
    value = (value << 6) | (byte(at + i) & 0x3FU);
  }
  constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < Least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair{value, length};
}

bool isXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// What a reader must get back for a text: each byte that starts no well-formed sequence, and
// each character XML cannot carry, is U+FFFD; everything else is kept.
std::string modelReadBack(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto decoded = decodeUtf8(bytes, i);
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
      const auto decoded = decodeUtf8(doc_, i);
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
  std::string suite, test, checkMessage, operandText, operandValue, checkpoint, exceptionType,
      exceptionMessage, stackTrace;
};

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
  const auto fields =
      qor::fuzz::splitFields(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0, 9);
  std::string* const targets[] = {
      &input.suite,        &input.test,       &input.checkMessage,  &input.operandText,
      &input.operandValue, &input.checkpoint, &input.exceptionType, &input.exceptionMessage,
      &input.stackTrace};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    *targets[i] = std::string(fields[i]);
  }
  return input;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = readInput(data, size);

  qor::harness::CheckFailure check;
  check.file = "fuzz/junit.cpp";
  check.line = 3;
  check.column = 5;
  check.expression = input.operandText + " == " + input.operandValue;
  check.message = input.checkMessage;
  check.operands.push_back({input.operandText, input.operandValue});
  qor::harness::UnhandledException exception;
  exception.typeName = input.exceptionType;
  exception.message = input.exceptionMessage;
  exception.stackTrace = input.stackTrace;
  // The lines as the console prints them: a checkpoint, the check's message and its operand.
  const std::vector<std::string> lines = {input.checkpoint, input.checkMessage,
                                          input.operandText + " was " + input.operandValue};

  // The path is never written: document() gives the text that runEnded would write.
  qor::harness::JunitFormatter formatter("/nonexistent/junit.xml");
  formatter.suiteStarted(input.suite);
  formatter.testStarted(input.test);
  if (input.reportsFailure) {
    formatter.failureOccurred({lines, input.stackTrace, input.hasCheck ? &check : nullptr,
                               input.hasException ? &exception : nullptr});
  }
  formatter.testEnded({input.suite, input.test, input.status, std::chrono::nanoseconds{1500}});
  formatter.suiteEnded();
  const std::string document = formatter.document();

  const Element root = XmlReader(document).readDocument();
  require(root.name == "testsuites", "the root is not testsuites");
  const Element& suite = onlyChild(root, "testsuite");
  requireAttribute(suite, "name", modelReadBack(input.suite));
  const Element& testCase = onlyChild(suite, "testcase");
  requireAttribute(testCase, "name", modelReadBack(input.test));
  requireAttribute(testCase, "classname", modelReadBack(input.suite));
  requireAttribute(testCase, "time", "0.000001");

  if (input.status == TestStatus::OK) {
    require(testCase.children.empty(), "a passed test has a child element");
    requireCounts(root, 0, 0, 0);
    requireCounts(suite, 0, 0, 0);
    return 0;
  }
  if (input.status == TestStatus::SKIPPED) {
    const Element& skipped = onlyChild(testCase, "skipped");
    require(skipped.attributes.empty() && skipped.children.empty() && skipped.text.empty(),
            "skipped is not empty");
    requireCounts(root, 0, 0, 1);
    requireCounts(suite, 0, 0, 1);
    return 0;
  }
  const bool isError = input.reportsFailure && input.hasException;
  const Element& problem = onlyChild(testCase, isError ? "error" : "failure");
  requireCounts(root, isError ? 0 : 1, isError ? 1 : 0, 0);
  requireCounts(suite, isError ? 0 : 1, isError ? 1 : 0, 0);
  std::string message;
  std::string failureText;
  if (input.reportsFailure) {
    message = isError ? input.exceptionMessage : input.hasCheck ? input.checkMessage : lines[0];
    failureText = input.stackTrace;
    for (const std::string& line : lines) {
      failureText += line + "\n";
    }
  }
  requireAttribute(problem, "message", modelReadBack(message));
  if (isError && !input.exceptionType.empty()) {
    requireAttribute(problem, "type", modelReadBack(input.exceptionType));
  } else {
    require(problem.attribute("type") == nullptr, "a failure without a type has one");
  }
  require(problem.children.empty(), "the failure element has children");
  require(problem.text == modelReadBack(failureText),
          "the failure text does not read back: \"" + problem.text + "\"");
  return 0;
}
