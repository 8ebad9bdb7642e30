#!/usr/bin/env bash
# Builds and runs the outside project in tests/consumer both ways a user would take qor:
# find_package against an install into a temporary prefix (of the default preset's build when
# there is one), compiled with Clang in Release, and add_subdirectory of this tree, compiled with
# GCC in Debug (qor's asserts on, and no optimiser time on a second copy of the libraries); both
# with a strict user's warnings on qor's headers. Neither may need GoogleTest or Google
# Benchmark. Fails unless each program's output equals its expected file and it exits with 0,
# and unless ctest holds exactly the tests of the expected report, each under its own name, and
# every one of them passes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh clang

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
without_test_tools=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
generator=(-G Ninja)

run_consumer() {  # <build dir>
  # The closing summary holds the run's time: the report is compared without it.
  "$1/consumer_tests" --summary=off >"$work/report.txt"
  diff -u tests/consumer/expected_report.txt "$work/report.txt"
  "$1/own_allocator" >"$work/own_allocator.txt"
  diff -u tests/consumer/expected_own_allocator.txt "$work/own_allocator.txt"
  # The expected report's tests as suite::test, against the names ctest registered: the same
  # tests, as many and in the same order.
  awk '/^\[Suite\] /{suite = substr($0, 9)} /^  \[OK\] /{print suite "::" substr($0, 8)}' \
    tests/consumer/expected_report.txt >"$work/expected_tests.txt"
  ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p' >"$work/tests.txt"
  diff -u "$work/expected_tests.txt" "$work/tests.txt"
  ctest --test-dir "$1" --output-on-failure --no-tests=error
}

echo "== consumer through find_package(qor) against an installed prefix, with Clang in Release"
qor_build=build/default
if [ ! -f "$qor_build/CMakeCache.txt" ]; then
  qor_build="$work/qor"
  cmake -S . -B "$qor_build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DQOR_BUILD_TESTS=OFF \
    -DQOR_BUILD_BENCH=OFF "${without_test_tools[@]}" >/dev/null
fi
cmake --build "$qor_build" --target qor_package
cmake --install "$qor_build" --prefix "$work/prefix" >/dev/null
cmake -S tests/consumer -B "$work/installed" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_PREFIX_PATH="$work/prefix" "${without_test_tools[@]}" \
  >/dev/null
cmake --build "$work/installed"
run_consumer "$work/installed"

echo "== consumer through add_subdirectory, with GCC in Debug"
cmake -S tests/consumer -B "$work/subdirectory" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=g++ -DQOR_CONSUMER_QOR_SOURCE_DIR="$PWD" "${without_test_tools[@]}" \
  >/dev/null
cmake --build "$work/subdirectory"
run_consumer "$work/subdirectory"

echo "consumer: both ways built and ran"
