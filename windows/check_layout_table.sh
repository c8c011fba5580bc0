#!/usr/bin/env bash
# check_layout_table.sh COMPILER TABLE SOURCE_DIR [COMPILER_FLAG...]
#
# Compiles windows/msvc/layout_probe.cpp with the mingw-w64 flavour's compiler (GCC) with its
# class and GIMPLE dumps, turns them into the layout table of the GNU C++ ABI and compares it with
# TABLE (abi/mingw-x64/layout.txt). With QUORLONGCNN_UPDATE_EXPORTS=1 it rewrites TABLE instead,
# for a deliberate change of the binary interface.
set -euo pipefail
compiler="$1" table="$2" source_dir="$3"
shift 3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$compiler" "$@" -std=c++17 -O2 "-I$source_dir" -fdump-lang-class -fdump-tree-gimple -S -o probe.s \
  "$source_dir/windows/msvc/layout_probe.cpp"
python3 "$source_dir/windows/layout_table.py" ./*.class ./*.gimple "$("$compiler" -dumpmachine)" \
  >layout.txt
if [ "${QUORLONGCNN_UPDATE_EXPORTS:-0}" = 1 ]; then
  cp layout.txt "$table"
  echo "wrote $(wc -l <"$table") lines to $table"
elif diff -u --label "committed $(basename "$table")" --label "built from the headers" \
  "$table" layout.txt; then
  echo "layout table: $(grep -c '^Class ' layout.txt) records, $(grep -c 'slot' layout.txt)" \
    "virtual calls and the direct calls as committed"
else
  echo "layout table: differs from $table (- committed, + built)"
  exit 1
fi
