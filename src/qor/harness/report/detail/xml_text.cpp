// Escaping for XML 1.0: one pass over the bytes, reading UTF-8 with the text module's reader, so
// that nothing ill-formed reaches the document.
#include "qor/harness/report/detail/xml_text.hpp"

#include <cstddef>

#include "qor/text/utf8.hpp"

namespace qor::harness {

namespace {

// U+FFFE and U+FFFF, the two noncharacters that XML 1.0's Char production leaves out.
bool isXmlNoncharacter(std::string_view sequence) noexcept {
  return sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
}

// A byte that stands for itself: printable ASCII but markup, and in text tab and line feed.
bool isPlainByte(char c, bool attribute) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x80) {
    return c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
  }
  return !attribute && (c == '\t' || c == '\n');
}

}  // namespace

void appendXmlEscaped(std::string& out, std::string_view bytes, XmlContext context) {
  const bool attribute = context == XmlContext::Attribute;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Most text is plain ASCII: a run of it goes out at once, without the UTF-8 reader.
    std::size_t plainEnd = i;
    while (plainEnd < bytes.size() && isPlainByte(bytes[plainEnd], attribute)) {
      ++plainEnd;
    }
    if (plainEnd != i) {
      out.append(bytes.substr(i, plainEnd - i));
      i = plainEnd;
      continue;
    }
    const char c = bytes[i];
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '"':
        out += "&quot;";
        ++i;
        continue;
      case '\'':
        out += "&apos;";
        ++i;
        continue;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        ++i;
        continue;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        ++i;
        continue;
      case '\r':
        out += "&#13;";
        ++i;
        continue;
      default:
        break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
      out += XmlReplacement;
      ++i;
      continue;
    }
    const std::size_t length = text::wellFormedUtf8Length(bytes.substr(i));
    if (length == 0) {
      out += XmlReplacement;
      ++i;
      continue;
    }
    const std::string_view sequence = bytes.substr(i, length);
    if (isXmlNoncharacter(sequence)) {
      out += XmlReplacement;
    } else {
      out += sequence;
    }
    i += length;
  }
}

}  // namespace qor::harness
