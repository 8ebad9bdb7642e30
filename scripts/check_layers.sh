#!/usr/bin/env bash
# Fails on an include that runs against the direction of the layers. The modules: text <- runtime
# <- harness. Inside the harness: report <- check <- run (and the doors beside run at the top):
# reports know no checks and no run, checks know the reports but not the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# <folder> <forbidden include prefixes...>
rules=(
  "src/qor/text qor/runtime/ qor/harness/"
  "src/qor/runtime qor/harness/"
  "src/qor/harness/report qor/harness/check/ qor/harness/run/ qor/harness/process/"
  "src/qor/harness/check qor/harness/run/ qor/harness/process/"
)
status=0
for rule in "${rules[@]}"; do
  read -r folder forbidden <<<"$rule"
  [ -d "$folder" ] || continue
  for prefix in $forbidden; do
    if grep -rn --include='*.hpp' --include='*.cpp' "#include \"$prefix" "$folder"; then
      echo "layers: $folder must not include $prefix" >&2
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "layers: every include runs with the layers"
exit "$status"
