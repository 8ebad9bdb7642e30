// Checked writes to an output stream: a failed write raises IOError with the errno text; and
// writeAll, the file-descriptor write that the signal handler and the harness's reports share.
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

// write(2) until every byte is out, going on after EINTR and short writes. False on any other
// error, with errno left as write set it. Async-signal-safe: the fatal-signal report uses it.
bool writeAll(int fd, std::string_view bytes) noexcept;

}  // namespace qor::runtime
