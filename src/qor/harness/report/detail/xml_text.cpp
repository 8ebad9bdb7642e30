// Escaping for XML 1.0: one pass over the bytes, decoding UTF-8 as the Unicode standard defines
// its well-formed sequences (table 3-7), so that nothing ill-formed reaches the document.
#include "qor/harness/report/detail/xml_text.hpp"

#include <cstddef>

namespace qor::harness {

namespace {

bool isContinuation(unsigned char byte) noexcept { return (byte & 0xC0U) == 0x80U; }

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0 when the first byte
// does not start one. The second byte's range depends on the lead byte; that excludes overlong
// forms, surrogates and code points past U+10FFFF.
std::size_t wellFormedLength(std::string_view bytes) noexcept {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    secondLow = lead == 0xE0 ? 0xA0 : 0x80;
    secondHigh = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    secondLow = lead == 0xF0 ? 0x90 : 0x80;
    secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (bytes.size() < length || at(1) < secondLow || at(1) > secondHigh) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (!isContinuation(at(i))) {
      return 0;
    }
  }
  return length;
}

// U+FFFE and U+FFFF, the two noncharacters that XML 1.0's Char production leaves out.
bool isXmlNoncharacter(std::string_view sequence) noexcept {
  return sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
}

}  // namespace

void appendXmlEscaped(std::string& out, std::string_view bytes, XmlContext context) {
  const bool attribute = context == XmlContext::Attribute;
  std::size_t i = 0;
  while (i < bytes.size()) {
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
    const std::size_t length = wellFormedLength(bytes.substr(i));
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
