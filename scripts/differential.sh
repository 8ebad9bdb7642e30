#!/usr/bin/env bash
# The differential test of the run modes, beyond the fixed seeds that CTest runs.
#   scripts/differential.sh [minutes]        random seeds for that long (default 10), each printed
#   scripts/differential.sh --seed N [...]   one seed again, with its plan
#   scripts/differential.sh --case NAME      one fixed case again
#   scripts/differential.sh --fixed          the fixed seeds and cases, as CTest runs them
# Builds differential_program in the default preset first. Further options (--without, --verbose)
# go to tests/differential/differential.py. A failing seed prints its plan, its settings and how
# to replay it; the exit status is 1 when any seed failed.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default --target differential_program >/dev/null

args=()
if [[ $# -eq 0 ]]; then
  args=(--minutes 10)
elif [[ "$1" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
  args=(--minutes "$1")
  shift
fi
exec python3 tests/differential/differential.py \
  --program build/default/tests/differential/differential_program \
  --scratch build/default/tests/differential/long_scratch "${args[@]}" "$@"
