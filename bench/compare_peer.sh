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
cmake --build --preset default -j "$(nproc)" --target test_radar_lock peer_radar_lock_test >/dev/null

ours=build/default/libs/radar_lock/tests/test_radar_lock
peer=build/default/bench/peer/peer_radar_lock_test
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# "mean R, median R": the ratios of the two commands' times in a hyperfine CSV export
# (columns: command, mean, stddev, median, ...); the median resists a busy machine's outliers.
ratios() {
  awk -F, 'NR == 2 { m = $2; d = $4 } NR == 3 { printf "mean %.3f, median %.3f", m / $2, d / $4 }' "$1"
}

# Fourteen tests take microseconds; a run is mostly process start-up, so show the loader's share.
echo "== dynamic loader work per run (LD_DEBUG=statistics)"
for program in "$ours" "$peer"; do
  stats="$(LD_DEBUG=statistics "$program" 2>&1 >/dev/null | awk '
    /total startup time in dynamic loader/ { cycles = $(NF - 1) }
    /final number of relocations:/ { relocations = $NF }
    END { if (cycles != "") printf "%s cycles in the loader, %s relocations", cycles, relocations }')"
  echo "  $(basename "$program"): ${stats:-statically linked, no dynamic loader}"
done

echo "== whole program: $runs runs each, output discarded"
hyperfine -N --warmup 50 --runs "$runs" --export-csv "$work/run.csv" \
  --command-name test_radar_lock "$ours" --command-name peer_radar_lock_test "$peer"

# The command that the build compiles a target's source with (the source is also built into
# the e2e doubles' programs, so the target's object folder picks the entry), writing into $work.
compileCommand() {
  python3 - "$1" "$2" <<'PY'
import json, shlex, sys
target, out = sys.argv[1], sys.argv[2]
for entry in json.load(open("build/default/compile_commands.json")):
    args = shlex.split(entry["command"])
    if "/" + target + ".dir/" in "/" + args[args.index("-o") + 1]:
        args[args.index("-o") + 1] = out
        print("cd " + shlex.quote(entry["directory"]) + " && " + shlex.join(args))
        break
else:
    sys.exit("no compile command for target " + target)
PY
}
oursCompile="$(compileCommand test_radar_lock "$work/ours.o")"
peerCompile="$(compileCommand peer_radar_lock_test "$work/peer.o")"

echo "== compile time of the test source: $compileRuns compilations each, same compiler and flags"
hyperfine --warmup 1 --runs "$compileRuns" --export-csv "$work/compile.csv" \
  --command-name test_radar_lock.cpp "$oursCompile" \
  --command-name peer_radar_lock_test.cpp "$peerCompile"

echo
echo "wall time     test_radar_lock / peer: $(ratios "$work/run.csv") (target <= 0.5)"
echo "compile time  test_radar_lock.cpp / peer_radar_lock_test.cpp: $(ratios "$work/compile.csv") (target < 1)"
