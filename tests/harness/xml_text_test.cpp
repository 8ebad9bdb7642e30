// appendXmlEscaped on a table: markup escaped, what XML 1.0 forbids and ill-formed UTF-8
// replaced by U+FFFD, well-formed text of every length kept byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "qor/harness/report/detail/xml_text.hpp"

namespace qor::harness {
namespace {

// Escapes each row's input twice, as element text and as an attribute value, and compares each
// result with its own column. The two columns differ only in the Whitespace row, where text keeps
// tab and newline but an attribute needs character references for them. The row's name becomes the
// test's suffix, so it must be unique and made of characters GoogleTest accepts in a name.
struct XmlCase {
  const char* name;
  std::string input;
  std::string text;       // escaped as element text
  std::string attribute;  // escaped as an attribute value
};

// GoogleTest finds this by argument-dependent lookup when it prints the parameter, so it has to
// stay in XmlCase's namespace.
void PrintTo(const XmlCase& c, std::ostream* os) { *os << c.name; }

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

class XmlEscaping : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlEscaping, GivesTextEveryReaderAccepts) {
  const XmlCase& c = GetParam();
  std::string text;
  appendXmlEscaped(text, c.input, XmlContext::Text);
  EXPECT_EQ(text, c.text);
  std::string attribute;
  appendXmlEscaped(attribute, c.input, XmlContext::Attribute);
  EXPECT_EQ(attribute, c.attribute);
}

// Ill-formed UTF-8 costs one R per byte: Overlong has 2 + 3 bytes and expects five. A noncharacter
// is well formed, so its three bytes become a single R. ForbiddenControls passes the length 6
// because its input holds a null byte, at which a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Table, XmlEscaping,
    ::testing::Values(
        XmlCase{"Markup", "rate <= 45.0 && a > b \"q\" 'a'",
                "rate &lt;= 45.0 &amp;&amp; a &gt; b &quot;q&quot; &apos;a&apos;",
                "rate &lt;= 45.0 &amp;&amp; a &gt; b &quot;q&quot; &apos;a&apos;"},
        XmlCase{"Whitespace", "a\tb\nc\rd", "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d"},
        XmlCase{"ForbiddenControls", std::string("a\0b\x01\x1F\x7F", 6),
                "a" + R + "b" + R + R + "\x7F", "a" + R + "b" + R + R + "\x7F"},
        XmlCase{"WellFormedUtf8", "\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
                "\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
                "\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
        XmlCase{"Noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", R + R + R, R + R + R},
        XmlCase{"StrayContinuation", "a\x80z", "a" + R + "z", "a" + R + "z"},
        XmlCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", R + R + R + R + R, R + R + R + R + R},
        XmlCase{"Surrogate", "\xED\xA0\x80", R + R + R, R + R + R},
        XmlCase{"PastUnicode", "\xF4\x90\x80\x80\xF5", R + R + R + R + R, R + R + R + R + R},
        XmlCase{"TruncatedAtEnd", "ok\xE2\x80", "ok" + R + R, "ok" + R + R},
        XmlCase{"TruncatedBeforeAscii", "\xE2\x80<", R + R + "&lt;", R + R + "&lt;"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qor::harness
