#!/usr/bin/env bash
# check_layout_table.sh --flavour=mingw|msvc COMPILER TABLE SOURCE_DIR [COMPILER_FLAG...]
#
# Compiles windows/layout_probe.cpp with the flavour's compiler and flags, with its layout dumps
# (mingw: GCC's class and GIMPLE dumps, read by windows/layout_table_mingw.py for the GNU C++ ABI;
# msvc: clang-cl's record and virtual-table dumps and LLVM code, read by
# windows/layout_table_msvc.py for the Microsoft C++ ABI), and compares the layout table made from
# them with TABLE (a row's abi/ROW/layout.txt). With QUORLONGCNN_UPDATE_EXPORTS=1 it rewrites TABLE
# instead, for a deliberate change of the binary interface (scripts/update-windows-records.sh).
set -euo pipefail
flavour="${1#--flavour=}" compiler="$2" table="$3" source_dir="$4"
shift 4
probe="$source_dir/windows/layout_probe.cpp"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
case "$flavour" in
  mingw)
    "$compiler" "$@" -std=c++17 -O2 "-I$source_dir" -fdump-lang-class -fdump-tree-gimple -S \
      -o probe.s "$probe"
    python3 "$source_dir/windows/layout_table_mingw.py" ./*.class ./*.gimple \
      "$("$compiler" -dumpmachine)" >layout.txt
    ;;
  msvc)
    "$compiler" "$@" /nologo /c /std:c++17 /MD /EHsc "/I$source_dir" \
      -Xclang -fdump-vtable-layouts -Xclang -fdump-record-layouts /clang:-S /clang:-emit-llvm \
      -- "$probe" >dumps.txt
    python3 "$source_dir/windows/layout_table_msvc.py" dumps.txt layout_probe.ll >layout.txt
    ;;
  *) echo "check_layout_table.sh: --flavour=mingw or --flavour=msvc, not $1" >&2 && exit 2 ;;
esac
if [ "${QUORLONGCNN_UPDATE_EXPORTS:-0}" = 1 ]; then
  cp layout.txt "$table"
  echo "wrote $(wc -l <"$table") lines to $table"
elif diff -u --label "committed $(basename "$table")" --label "built from the headers" \
  "$table" layout.txt; then
  echo "layout table: $(grep -vc '^#' layout.txt) lines of records, virtual tables and calls" \
    "as committed in $table"
else
  echo "layout table: differs from $table (- committed, + built); if the change is intended," \
    "scripts/update-windows-records.sh records it"
  exit 1
fi
