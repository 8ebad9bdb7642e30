// echoBinSafe: raw bytes under flockfile, then "\n" and a flush. Errors do not stop the line;
// the first one is only noted, so that the program's end can tell that the report was lost.
#include "qor/harness/report/detail/line_writer.hpp"

#include <cerrno>

#include "qor/harness/report/detail/report_stream.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

void echoBinSafe(std::initializer_list<std::string_view> pieces, std::FILE* stream) {
  QOR_FRAME();
  ::flockfile(stream);
  bool written = true;
  for (const std::string_view piece : pieces) {
    if (!piece.empty()) {
      written = std::fwrite(piece.data(), 1, piece.size(), stream) == piece.size() && written;
    }
  }
  written = std::fwrite("\n", 1, 1, stream) == 1 && written;
  written = std::fflush(stream) == 0 && written;
  const int error = errno;
  ::funlockfile(stream);
  if (!written) {
    noteReportWriteFailure(stream, error);
  }
}

}  // namespace qor::harness
