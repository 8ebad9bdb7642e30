#!/usr/bin/env bash
# Writes the C++ examples of the documentation out as sources for the build to compile.
#
#   extract_examples.sh <out-dir> <source-dir> <page.md>...
#
# Every block fenced as ```cpp becomes <out-dir>/fragments/<page>.<line>.cpp. A block whose first
# line is a file name comment (// name.cpp) is a whole source file and is compiled as it stands;
# any other block is compiled after fragment_prelude.hpp, which declares the names the fragments
# share. A #line directive points the compiler's messages at the page.
#
# A whole file followed by a ```text block introduced by "<!-- the report of name.cpp, status N -->"
# is a program: it goes to <out-dir>/programs/name.cpp with the report it must print
# (name.expected) and its exit status (name.status), for the build to link and a test to run.
set -euo pipefail

out=$1
source_dir=$2
shift 2
rm -rf "$out"
mkdir -p "$out/fragments" "$out/programs"

for page in "$@"; do
  relative=${page#"$source_dir"/}
  stem=$(basename "$page" .md)
  awk -v out="$out" -v stem="$stem" -v page="$relative" '
    /^```cpp$/ {
      in_code = 1
      first = 1
      start = NR + 1
      next
    }
    in_code && /^```$/ { close(target); in_code = 0; next }
    in_code && first {
      first = 0
      file_name = ""
      if (match($0, /^\/\/ [A-Za-z0-9_]+\.cpp$/)) {
        file_name = substr($0, 4)
        target = out "/fragments/" stem "." start ".cpp"
        printf "#line 1 \"%s\"\n", file_name > target
        whole[file_name] = target
      } else {
        target = out "/fragments/" stem "." start ".cpp"
        printf "#include \"fragment_prelude.hpp\"\n#line %d \"%s\"\n", start, page > target
      }
    }
    in_code { print > target; next }
    match($0, /^<!-- the report of [A-Za-z0-9_]+\.cpp, status [0-9]+ -->$/) {
      split(substr($0, 20), words, /[ ,]+/)
      report_of = words[1]
      status = words[3]
      if (!(report_of in whole)) {
        printf "%s:%d: the report of %s comes before its source\n", page, NR, report_of > "/dev/stderr"
        exit 1
      }
      next
    }
    report_of != "" && /^```text$/ {
      in_report = 1
      expected = out "/programs/" substr(report_of, 1, length(report_of) - 4) ".expected"
      printf "" > expected
      next
    }
    in_report && /^```$/ {
      in_report = 0
      system("mv \"" whole[report_of] "\" \"" out "/programs/" report_of "\"")
      close(expected)
      print status > (out "/programs/" substr(report_of, 1, length(report_of) - 4) ".status")
      report_of = ""
      next
    }
    in_report { print > expected; next }
    END {
      if (in_code || in_report) {
        printf "%s: a fenced block is not closed\n", page > "/dev/stderr"
        exit 1
      }
    }
  ' "$page"
done
