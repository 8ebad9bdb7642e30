#!/usr/bin/env bash
# Fails on an include that runs against the direction of the layers. The modules: text <- runtime
# <- harness. Inside the harness: report <- check <- process <- run <- the doors (the files at the
# harness's top: test.hpp, unittest.hpp, main.cpp). Reports know no checks and no run; checks know
# the reports and hand failures to a sink that the run implements; the means of running tests in
# other processes know the reports' records and nothing of the run, which hands them what to run
# in a test's process; the run uses them all. No folder below the doors includes one.
set -euo pipefail
cd "$(dirname "$0")/.."

# A file at the harness's top, as an extended regular expression over the include's path.
doors='qor/harness/[^/"]+"'
# <folder> <forbidden include paths, as extended regular expressions...>
rules=(
  "src/qor/text qor/runtime/ qor/harness/"
  "src/qor/runtime qor/harness/"
  "src/qor/harness/report qor/harness/check/ qor/harness/run/ qor/harness/process/ $doors"
  "src/qor/harness/check qor/harness/run/ qor/harness/process/ $doors"
  "src/qor/harness/process qor/harness/run/ $doors"
  "src/qor/harness/run $doors"
)
status=0
for rule in "${rules[@]}"; do
  read -r folder forbidden <<<"$rule"
  [ -d "$folder" ] || continue
  for path in $forbidden; do
    if grep -rnE --include='*.hpp' --include='*.cpp' "#include \"$path" "$folder"; then
      [ "$path" = "$doors" ] && path="the harness's top-level files"
      echo "layers: $folder must not include $path" >&2
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "layers: every include runs with the layers"
exit "$status"
