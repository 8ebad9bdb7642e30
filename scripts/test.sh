#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [default|sanitize|release-gcc|release-clang]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
case "$preset" in
  *clang*) bash scripts/deps.sh clang ;;
  *) bash scripts/deps.sh ;;
esac
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
