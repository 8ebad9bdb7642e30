// Text from a test (suite and test names, failure lines, what an isolated test printed) made safe
// for a terminal: a control character in it could move the cursor, rewrite the report's lines or
// change the terminal's state, so each is shown as \xNN instead. Everything else, valid UTF-8
// above all (names hold em dashes), goes out as it is.
#pragma once

#include <string>
#include <string_view>

namespace qor::harness {

// `text`, or its escaped form written into `escaped` when it holds a control character: one of
// C0 but the tab, DEL, and C1, as a byte of its own (0x80 to 0x9F outside any UTF-8 sequence) or
// encoded in UTF-8 (U+0080 to U+009F). Each byte of a control character shows as \xNN.
std::string_view terminalSafe(std::string_view text, std::string& escaped);

}  // namespace qor::harness
