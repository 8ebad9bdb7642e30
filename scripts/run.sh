#!/usr/bin/env bash
# Builds test_radar_lock and runs it; arguments are passed on as test filters.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target test_radar_lock
exec build/default/libs/radar_lock/tests/test_radar_lock "$@"
