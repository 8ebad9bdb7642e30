#!/usr/bin/env bash
# Installs the build and test tools that this machine lacks (Debian packages), and nothing else.
# Called by the other scripts; a machine that already has everything is left untouched.
# Extra tools on request: clang, fuzz (Clang with libFuzzer), hyperfine, fmt, doctest; or
# preset=<name> for what a CMake preset builds with.
set -euo pipefail

qor_missing=()
command -v cmake >/dev/null 2>&1 || qor_missing+=(cmake)
command -v ninja >/dev/null 2>&1 || qor_missing+=(ninja-build)
command -v g++ >/dev/null 2>&1 || qor_missing+=(g++)
[ -f /usr/include/gtest/gtest.h ] || qor_missing+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || qor_missing+=(libgmock-dev)
[ -f /usr/include/benchmark/benchmark.h ] || qor_missing+=(libbenchmark-dev)
extras=()
for extra in "$@"; do
  case "$extra" in
    preset=default) ;;
    preset=sanitize) extras+=(fuzz) ;;
    preset=*) extras+=(clang) ;;
    *) extras+=("$extra") ;;
  esac
done
for extra in "${extras[@]}"; do
  case "$extra" in
    clang) command -v clang++ >/dev/null 2>&1 || qor_missing+=(clang) ;;
    hyperfine) command -v hyperfine >/dev/null 2>&1 || qor_missing+=(hyperfine) ;;
    fmt) [ -f /usr/include/fmt/format.h ] || qor_missing+=(libfmt-dev) ;;
    doctest) [ -f /usr/include/doctest/doctest.h ] || qor_missing+=(doctest-dev) ;;
    fuzz)
      command -v clang++ >/dev/null 2>&1 || qor_missing+=(clang)
      compgen -G '/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a' >/dev/null ||
        qor_missing+=(libclang-rt-14-dev)
      ;;
  esac
done

if [ ${#qor_missing[@]} -gt 0 ]; then
  echo "installing: ${qor_missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${qor_missing[@]}"
fi
