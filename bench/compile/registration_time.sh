#!/usr/bin/env bash
# Compile time of a file of many QOR_TESTs: writes one file of 1,000 tests and one of 2,000 (each
# test one check), compiles each with `-O2 -c` against the headers of this tree, several times
# in turn, and prints the shortest processor time of each and their ratio. Twice the tests should
# cost about twice the time (a little less: the headers' part stays the same). GCC's points-to
# analysis of the one function that registers a file's tests grew with the square of the tests
# while every registration call was handed the suite.
#
# Usage: bash bench/compile/registration_time.sh [--small N] [--large N] [--runs N]
#          [--compiler g++|clang++]
#   --small, --large   tests in the two files (default 1000 and 2000)
#   --runs N           timed compilations of each file (default 3)
#   --compiler         the compiler (default g++)
# Never run by CI; with the defaults it takes a few minutes on two cores.
set -euo pipefail
# Decimal points in the clock and in awk, whatever the locale.
export LC_ALL=C
cd "$(dirname "$0")/../.."

small=1000
large=2000
runs=3
cxx=g++
while [ $# -gt 0 ]; do
  case "$1" in
    --small) small="$2"; shift 2 ;;
    --large) large="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --compiler) cxx="$2"; shift 2 ;;
    -h | --help) sed -n '2,13s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ "$runs" -ge 1 ] || { echo "--runs must be at least 1" >&2; exit 2; }
command -v "$cxx" >/dev/null || { echo "no $cxx on the PATH" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Writes a file of $1 tests of one suite to $2.
generate() {
  {
    echo '#include "qor/harness/test.hpp"'
    echo 'static int counter = 0;'
    echo 'QOR_SUITE(generatedSuite, "generated") { counter = 0; }'
    for ((i = 0; i < $1; i++)); do
      echo "QOR_TEST(generatedSuite, \"test $i\") { counter += $i; QOR_CHK(counter >= $i); }"
    done
  } >"$2"
}

# Prints the processor seconds (user and system) that one compilation of $1 takes: other work on
# the machine lengthens the wall clock's time, hardly this.
compileSeconds() {
  local TIMEFORMAT='%U %S' times
  if ! times=$({ time "$cxx" -std=c++20 -O2 -Isrc -c "$1" -o "$work/out.o" \
    2>"$work/compiler.log"; } 2>&1); then
    cat "$work/compiler.log" >&2
    echo "failed: $cxx -O2 -c $1" >&2
    exit 1
  fi
  awk '{ printf "%.3f\n", $1 + $2 }' <<<"$times"
}

generate "$small" "$work/small.cpp"
generate "$large" "$work/large.cpp"
best_small=""
best_large=""
for ((run = 1; run <= runs; run++)); do
  for size in small large; do
    seconds=$(compileSeconds "$work/$size.cpp")
    echo "run $run: $size file: $seconds s" >&2
    if [ "$size" = small ]; then
      best_small=$(awk -v a="$seconds" -v b="$best_small" 'BEGIN { print (b == "" || a < b) ? a : b }')
    else
      best_large=$(awk -v a="$seconds" -v b="$best_large" 'BEGIN { print (b == "" || a < b) ? a : b }')
    fi
  done
done
echo "$small tests: $best_small s"
echo "$large tests: $best_large s"
awk -v s="$best_small" -v l="$best_large" -v n="$small" -v m="$large" \
  'BEGIN { printf "ratio %d / %d tests: %.2f (%.2f for linear growth)\n", m, n, l / s, m / n }'
