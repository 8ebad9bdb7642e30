#!/usr/bin/env bash
# Builds and runs every test of a preset. Usage: scripts/test.sh [preset]
#   default        GCC Release, benchmarks built and each run once briefly; every test
#   sanitize       Clang Debug (asserts on) with ASan + UBSan; the fuzz corpora replayed
#   release-clang  Clang Release
#   tsan           Clang with ThreadSanitizer: the harness's tests only
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
bash scripts/deps.sh "preset=$preset"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
