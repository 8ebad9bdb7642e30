// Text made safe for an XML 1.0 document in UTF-8: markup characters escaped, characters that
// XML 1.0 forbids and bytes that are not valid UTF-8 replaced by U+FFFD, so that any test name,
// message or trace can go into a report that every reader accepts.
#pragma once

#include <string>
#include <string_view>

namespace qor::harness {

// In an attribute, tab, line feed and carriage return become character references, which an
// XML reader keeps; written as they are, attribute normalisation would turn them into spaces.
enum class XmlContext : unsigned char { Text, Attribute };

// The replacement for what XML cannot carry: U+FFFD REPLACEMENT CHARACTER in UTF-8.
inline constexpr std::string_view XmlReplacement = "\xEF\xBF\xBD";

// Appends bytes to out with & < > " ' escaped. In text, tab and line feed stay; carriage return
// becomes &#13; (a reader would turn it into a line feed). Every other C0 control character,
// U+FFFE and U+FFFF, and each byte of an ill-formed UTF-8 sequence (overlong forms, surrogates,
// code points past U+10FFFF, stray or missing continuation bytes) becomes U+FFFD.
void appendXmlEscaped(std::string& out, std::string_view bytes, XmlContext context);

}  // namespace qor::harness
