// Checked writes to an output stream: a failed write raises IOError with the errno text.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qor::runtime {

// Writes all of text; raises IOError on a stream error or a short write.
void write(std::FILE* stream, std::string_view text);
// fwrite of length single bytes, then checkErr; returns fwrite's count.
std::size_t writeBuffer(std::FILE* stream, const void* bytes, std::size_t length);
// Raises IOError "errno: N `text`" when the stream's error indicator is set, clearing it.
void checkErr(std::FILE* stream);
[[noreturn]] void raiseEIO(std::string message);

}  // namespace qor::runtime
