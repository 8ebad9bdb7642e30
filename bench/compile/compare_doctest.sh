#!/usr/bin/env bash
# Compile time of one generated test suite in qor's forms against the same suite in doctest's
# (doctest from the system package): full builds of each suite's program with -j2, interleaved,
# several times; prints the medians and the ratio qor / doctest. Both programs must also run and
# pass once, so that two working suites are compared. qor itself is built and installed into a
# temporary prefix before any timing, and the suites use it through find_package, as a user would.
#
# Usage: bash bench/compile/compare_doctest.sh [--files N] [--tests N] [--typed-every N]
#          [--runs N] [--compiler g++|clang++] [--qor-prefix DIR]
#   --files, --tests   source files, and tests per file (default 8 x 40)
#   --typed-every N    every Nth test of every other file is typed (default 8, 0: none)
#   --runs N           timed builds of each suite (default 5)
#   --compiler         g++ (default) or clang++, for qor's libraries and both suites
#   --qor-prefix DIR   an existing install of qor (built with the same compiler) to use instead
#                      of building one
# Never run by CI; with the defaults it takes about ten minutes on two cores.
set -euo pipefail
# Decimal points in the clock and in awk, whatever the locale.
export LC_ALL=C
cd "$(dirname "$0")/../.."

files=8
tests=40
typed_every=8
runs=5
cxx=g++
qor_prefix=""
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files="$2"; shift 2 ;;
    --tests) tests="$2"; shift 2 ;;
    --typed-every) typed_every="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --compiler) cxx="$2"; shift 2 ;;
    --qor-prefix) qor_prefix="$(cd "$2" && pwd)"; shift 2 ;;
    -h | --help) sed -n '2,16s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$cxx" in
  g++) bash scripts/deps.sh doctest ;;
  clang++) bash scripts/deps.sh doctest clang ;;
  *) echo "--compiler must be g++ or clang++, not $cxx" >&2; exit 2 ;;
esac
[ "$runs" -ge 1 ] || { echo "--runs must be at least 1" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
jobs=2
# Runs a command with its output kept aside, shown only when it fails.
quietly() {
  if ! "$@" >"$work/step.log" 2>&1; then
    tail -n 40 "$work/step.log" >&2
    echo "failed: $*" >&2
    exit 1
  fi
}
release=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx")

if [ -z "$qor_prefix" ]; then
  echo "== building qor's libraries with $cxx and installing them (not timed)"
  quietly cmake -S . -B "$work/qor-build" "${release[@]}" -DQOR_BUILD_TESTS=OFF \
    -DQOR_BUILD_BENCH=OFF
  quietly cmake --build "$work/qor-build" -j "$jobs" --target qor_package
  quietly cmake --install "$work/qor-build" --prefix "$work/prefix"
  qor_prefix="$work/prefix"
fi

echo "== generating $files files x $tests tests in each framework's forms"
python3 bench/compile/generate.py "$work/suites" --files "$files" --tests "$tests" \
  --typed-every "$typed_every"
sides=(qor doctest)
for side in "${sides[@]}"; do
  quietly cmake -S "$work/suites/$side" -B "$work/$side" "${release[@]}" \
    -DCMAKE_PREFIX_PATH="$qor_prefix"
done

# One untimed build of each warms the caches of the compiler and the headers; each program must
# then pass, and both must have run the same number of tests.
echo "== building each suite once and running it"
for side in "${sides[@]}"; do
  quietly ninja -C "$work/$side" -j "$jobs" suite_program
  if ! QORTEST_SUMMARY=1 "$work/$side/suite_program" >"$work/$side-report.txt" 2>&1; then
    tail -n 30 "$work/$side-report.txt"
    echo "the $side suite failed: no comparison of a suite that does not pass" >&2
    exit 1
  fi
  # qor's summary line and doctest's "test cases:" line both say "N passed".
  summary="$(grep -m 1 -E '[0-9]+ passed' "$work/$side-report.txt" || true)"
  passed="$(grep -o -m 1 -E '[0-9]+ passed' <<<"$summary" | head -n 1 || true)"
  echo "  $side: exit status 0; $summary"
  echo "${passed% passed}" >"$work/$side-passed.txt"
done
if [ -z "$(cat "$work/qor-passed.txt")" ] ||
  ! cmp -s "$work/qor-passed.txt" "$work/doctest-passed.txt"; then
  echo "the two suites did not pass the same number of tests" >&2
  exit 1
fi

# Seconds that the build's log gives the test sources' objects (doctest's main.cpp left out),
# summed: the compile time of the same test source, without doctest's runner or the link.
sources_seconds() {  # <build dir>
  awk -F'\t' '!/^#/ && $4 ~ /suite_[0-9]+\.cpp\.o$/ { took[$4] = ($2 - $1) / 1000 }
    END { for (o in took) sum += took[o]; printf "%.3f\n", sum }' "$1/.ninja_log"
}

# Runs a build and prints its wall time and the CPU time (user + system) of it and everything it
# ran, in seconds: the CPU time holds steadier than the wall time on a machine busy with others.
timed() {
  python3 -c '
import resource, subprocess, sys, time
start = time.monotonic()
build = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
wall = time.monotonic() - start
if build.returncode != 0:
    sys.exit(build.stdout[-4000:] + "failed: " + " ".join(sys.argv[1:]))
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{wall:.3f} {used.ru_utime + used.ru_stime:.3f}")
' "$@"
}

echo "== $runs timed full builds of each suite with -j$jobs, interleaved"
for ((run = 1; run <= runs; run++)); do
  line="  run $run:"
  for side in "${sides[@]}"; do
    # Only the program's own objects go; qor's libraries are installed and never rebuilt.
    quietly ninja -C "$work/$side" -t clean suite_program
    times="$(timed ninja -C "$work/$side" -j "$jobs" suite_program)"
    read -r wall cpu <<<"$times"
    echo "$wall" >>"$work/$side-wall.txt"
    echo "$cpu" >>"$work/$side-cpu.txt"
    sources_seconds "$work/$side" >>"$work/$side-sources.txt"
    line+=" $side ${wall}s (CPU ${cpu}s)"
  done
  echo "$line"
done

python3 - "$work" "$cxx" "$files" "$tests" "$runs" <<'PY'
import statistics
import subprocess
import sys

work, cxx, files, tests, runs = sys.argv[1:]


def read(name):
    with open(f"{work}/{name}.txt") as lines:
        return [float(line) for line in lines if line.strip()]


def spread(values):
    return f"{min(values):.2f}..{max(values):.2f}"


# GCC gives its whole version with -dumpfullversion, Clang with -dumpversion.
version = subprocess.run([cxx, "-dumpfullversion"], capture_output=True, text=True).stdout.strip()
if not version:
    version = subprocess.run([cxx, "-dumpversion"], capture_output=True, text=True).stdout.strip()
print(f"{cxx} {version}, {files} files x {tests} tests, {runs} runs each; "
      "median (min..max), ratio of the medians (min..max of the runs' ratios):")
measures = (
    ("sources", "test sources' objects, summed"),
    ("cpu", "full build, CPU user + system"),
    ("wall", "full build -j2, wall time"),
)
for what, label in measures:
    qor, doctest = read(f"qor-{what}"), read(f"doctest-{what}")
    ratios = [q / d for q, d in zip(qor, doctest)]
    print(f"{label:>30}: qor {statistics.median(qor):.2f}s ({spread(qor)}), "
          f"doctest {statistics.median(doctest):.2f}s ({spread(doctest)}), "
          f"qor/doctest {statistics.median(qor) / statistics.median(doctest):.3f} "
          f"({spread(ratios)})")
PY
