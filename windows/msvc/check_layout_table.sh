#!/usr/bin/env bash
# check_layout_table.sh COMPILER TABLE SOURCE_DIR COMPILER_FLAG...
#
# Compiles windows/msvc/layout_probe.cpp with the Visual C++ flavour's compiler (clang-cl) and
# flags, with clang's layout dumps, turns them into the layout table and compares it with TABLE
# (abi/msvc/layout.txt). With QUORLONGCNN_UPDATE_EXPORTS=1 it rewrites TABLE instead, for a
# deliberate change of the binary interface.
set -euo pipefail
compiler="$1" table="$2" source_dir="$3"
shift 3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$compiler" "$@" /nologo /c /std:c++17 /MD /EHsc "/I$source_dir" \
  -Xclang -fdump-vtable-layouts -Xclang -fdump-record-layouts /clang:-S /clang:-emit-llvm \
  -- "$source_dir/windows/msvc/layout_probe.cpp" >dumps.txt
python3 "$source_dir/windows/msvc/layout_table.py" dumps.txt layout_probe.ll >layout.txt
if [ "${QUORLONGCNN_UPDATE_EXPORTS:-0}" = 1 ]; then
  cp layout.txt "$table"
  echo "wrote $(wc -l <"$table") lines to $table"
elif diff -u --label "committed $(basename "$table")" --label "built from the headers" \
  "$table" layout.txt; then
  echo "layout table: $(grep -c ' entries)$' layout.txt) virtual tables, records and calls as committed"
else
  echo "layout table: differs from $table (- committed, + built)"
  exit 1
fi
