#!/usr/bin/env bash
# test_radar_lock against its GoogleTest peer (bench/peer): wall time of whole runs and compile
# time of the test source, both measured with hyperfine. Prints the ratios ours / peer.
# Usage: bash bench/compare_peer.sh [runs] [compile-runs]   (never run by CI)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-1000}"
compileRuns="${2:-10}"

bash scripts/deps.sh hyperfine
cmake --preset default >/dev/null
cmake --build --preset default --target test_radar_lock peer_radar_lock_test >/dev/null

ours=build/default/libs/radar_lock/tests/test_radar_lock
peer=build/default/bench/peer/peer_radar_lock_test
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The ratio of the mean times of the two commands in a hyperfine CSV export.
meanRatio() {
  awk -F, 'NR == 2 { ours = $2 } NR == 3 { peer = $2 } END { printf "%.3f", ours / peer }' "$1"
}

echo "== whole program: $runs runs each, output discarded"
hyperfine -N --warmup 50 --runs "$runs" --export-csv "$work/run.csv" \
  --command-name test_radar_lock "$ours" --command-name peer_radar_lock_test "$peer"

# The compile command that the build uses for a source, writing its object into $work.
compileCommand() {
  python3 - "$1" "$2" <<'PY'
import json, shlex, sys
source, out = sys.argv[1], sys.argv[2]
for entry in json.load(open("build/default/compile_commands.json")):
    if entry["file"].endswith(source):
        args = shlex.split(entry["command"])
        args[args.index("-o") + 1] = out
        print("cd " + shlex.quote(entry["directory"]) + " && " + shlex.join(args))
        break
else:
    sys.exit("no compile command for " + source)
PY
}
oursCompile="$(compileCommand libs/radar_lock/tests/test_radar_lock.cpp "$work/ours.o")"
peerCompile="$(compileCommand bench/peer/peer_radar_lock_test.cpp "$work/peer.o")"

echo "== compile time of the test source: $compileRuns compilations each, same compiler and flags"
hyperfine --warmup 1 --runs "$compileRuns" --export-csv "$work/compile.csv" \
  --command-name test_radar_lock.cpp "$oursCompile" \
  --command-name peer_radar_lock_test.cpp "$peerCompile"

runRatio="$(meanRatio "$work/run.csv")"
compileRatio="$(meanRatio "$work/compile.csv")"
echo
echo "wall time     test_radar_lock / peer = $runRatio (target <= 0.5)"
echo "compile time  test_radar_lock.cpp / peer_radar_lock_test.cpp = $compileRatio (target < 1)"
