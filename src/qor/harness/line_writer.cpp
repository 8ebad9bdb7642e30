// echoBinSafe: raw bytes under flockfile, then "\n" and a flush; errors are deliberately lost.
#include "qor/harness/line_writer.hpp"

#include "qor/runtime/frames.hpp"

namespace qor::harness {

void echoBinSafe(std::initializer_list<std::string_view> pieces, std::FILE* stream) {
  QOR_FRAME();
  ::flockfile(stream);
  for (const std::string_view piece : pieces) {
    if (!piece.empty()) {
      static_cast<void>(std::fwrite(piece.data(), 1, piece.size(), stream));
    }
  }
  static_cast<void>(std::fwrite("\n", 1, 1, stream));
  static_cast<void>(std::fflush(stream));
  ::funlockfile(stream);
}

}  // namespace qor::harness
