// Paths that only the build knows, handed over as compile definitions: the source tree (it is
// part of every failure text) and the golden files.
#pragma once

namespace qor::e2e {

inline constexpr const char* SourceDir = QOR_E2E_SOURCE_DIR;
inline constexpr const char* GoldenDir = QOR_E2E_GOLDEN_DIR;
// Where a mismatching case leaves its actual output, in golden notation.
inline constexpr const char* ActualDir = QOR_E2E_ACTUAL_DIR;

}  // namespace qor::e2e
