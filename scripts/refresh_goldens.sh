#!/usr/bin/env bash
# Rewrites the e2e golden files from what the programs print now, then shows the diff for review:
#   bash scripts/refresh_goldens.sh [preset]
# Only the table-driven cases refresh their files; lines that still match keep their "@LINE@"
# wildcards and placeholders. Review the diff, then commit it or check the files out again.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
bash scripts/deps.sh "preset=$preset"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target e2e_tests e2e_ci_tests
# The discovery, JUnit and TAP report tests have no golden files.
QOR_REFRESH_GOLDENS=1 ctest --preset "$preset" -R '^e2e\.' -LE cmake -E '^e2e\.ci\.(junit|tap)_report$' \
  >/dev/null || true
git --no-pager diff --stat -- tests/e2e/golden
git --no-pager diff -- tests/e2e/golden
