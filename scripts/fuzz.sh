#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset) and runs each from its seed corpus.
#   scripts/fuzz.sh                        CI: a fixed number of executions per target, fixed seed
#   scripts/fuzz.sh long <seconds> [target...]   every (or each named) target for <seconds>,
#                                          then its executions and coverage features
# Runs work on temporary copies of fuzz/corpus/<target>/ (fuzz/regressions/<target>/ is read
# as well), so the repository is never written to; a finding's input is kept under
# build/fuzz/findings/<target>/ and the script exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every folder under fuzz/corpus/ names a target, built as <target>_fuzz (fuzz/CMakeLists.txt).
targets=()
for dir in fuzz/corpus/*/; do
  targets+=("$(basename "$dir")")
done
# Executions per target in CI, chosen so that all of them take about three minutes on two cores
# under ASan + UBSan; a target not listed gets the default.
defaultCiRuns=200000
declare -A ciRuns=([float_text]=1000000 [int_text]=1000000 [filter]=300000 [settings]=300000
  [check_text]=300000 [junit]=25000)
# A unit running longer than this is a hang: libFuzzer stops with the input kept.
unitTimeoutSeconds=25

mode="${1:-ci}"
seconds=""
case "$mode" in
  ci) ;;
  long)
    seconds="${2:?usage: scripts/fuzz.sh long <seconds> [target...]}"
    if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
      echo "fuzz.sh: <seconds> must be a positive whole number" >&2
      exit 2
    fi
    [ $# -gt 2 ] && targets=("${@:3}")
    ;;
  *) echo "usage: scripts/fuzz.sh [long <seconds> [target...]]" >&2; exit 2 ;;
esac

bash scripts/deps.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2

binDir=build/fuzz/fuzz
findingsRoot=build/fuzz/findings
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=()
summary=()
for target in "${targets[@]}"; do
  binary="$binDir/${target}_fuzz"
  [ -x "$binary" ] || { echo "fuzz.sh: no fuzz target '$target'" >&2; exit 2; }
  corpus="$work/corpus-$target"
  cp -r "fuzz/corpus/$target" "$corpus"
  inputs=("$corpus")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  findings="$findingsRoot/$target"
  mkdir -p "$findings"
  if [ "$mode" = ci ]; then
    limit=(-runs="${ciRuns[$target]:-$defaultCiRuns}" -seed=1)
  else
    limit=(-max_total_time="$seconds")
  fi
  log="$work/$target.log"
  echo "== $target: ${limit[*]}"
  status=0
  started=$SECONDS
  "$binary" "${limit[@]}" -timeout="$unitTimeoutSeconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" "${inputs[@]}" >"$log" 2>&1 || status=$?
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  features="$( (grep -o 'ft: [0-9]*' "$log" || true) | tail -n 1 | cut -d' ' -f2)"
  line="$target: ${executions:-?} executions, ${features:-?} features, $((SECONDS - started)) s"
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    line+=", FINDING (input kept in $findings/)"
    grep -E 'fuzz finding|ERROR|SUMMARY|Test unit written' "$log" >&2 || tail -n 30 "$log" >&2
  fi
  echo "$line"
  summary+=("$line")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in: ${failed[*]}" >&2
  exit 1
fi
