// The writer of every unstyled report line: the pieces and a line break written under the
// stream's own lock and flushed, so another writer of the stream cannot split the line.
// A failed or short write does not stop the line or raise; it is noted (report_stream.hpp).
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace qor::harness {

void echoBinSafe(std::initializer_list<std::string_view> pieces, std::FILE* stream = stdout);

}  // namespace qor::harness
