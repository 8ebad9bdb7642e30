// Texts built in one allocation of their exact final length: the lengths of all pieces are
// summed first, so appending the pieces never grows the string again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qor/text/digitsutils.hpp"

namespace qor::runtime {

namespace detail {
constexpr std::size_t pieceLength(std::string_view piece) noexcept { return piece.size(); }
constexpr std::size_t pieceLength(std::int64_t piece) noexcept {
  return static_cast<std::size_t>(qor::text::intTextLength(piece));
}
inline void appendPiece(std::string& text, std::string_view piece) { text.append(piece); }
inline void appendPiece(std::string& text, std::int64_t piece) { qor::text::addInt(text, piece); }
}  // namespace detail

// The pieces (texts and integers in decimal) one after the other, in a string whose capacity
// is exactly its length.
template <class... Pieces>
std::string joinExact(const Pieces&... pieces) {
  // Constructing with a length allocates exactly that much (reserve may round up to twice the
  // small-string capacity); clear() keeps the allocation.
  std::string text((detail::pieceLength(pieces) + ... + 0), '\0');
  text.clear();
  (detail::appendPiece(text, pieces), ...);
  return text;
}

}  // namespace qor::runtime
