#!/usr/bin/env bash
# check_symbols.sh MODULE BASE EXPORTS_LIST IMPORTS_LIST
#
# Compares the module's dynamic symbol table with the committed lists: what it exports (defined
# dynamic symbols) and what it takes from the Base library (its undefined symbols that Base
# defines). Any difference fails, so an accidental export, a lost one or a new dependency on Base
# shows up in review as a change to the lists. Regenerate them with --update.
set -euo pipefail
module="$1" base="$2" exports_list="$3" imports_list="$4" mode="${5:-check}"

defined() { nm -DC --defined-only "$1" | sed -E 's/^[0-9a-f]+ . //' | sort -u; }
undefined() { nm -DC --undefined-only "$1" | sed -E 's/^ +. //; s/@.*$//' | sort -u; }

actual_exports=$(defined "$module")
actual_imports=$(comm -12 <(undefined "$module") <(defined "$base"))

if [ "$mode" = "--update" ]; then
  printf '%s\n' "$actual_exports" >"$exports_list"
  printf '%s\n' "$actual_imports" >"$imports_list"
  exit 0
fi

status=0
if ! diff -u "$exports_list" <(printf '%s\n' "$actual_exports"); then
  echo "The module's exported symbols differ from $exports_list" >&2
  status=1
fi
if ! diff -u "$imports_list" <(printf '%s\n' "$actual_imports"); then
  echo "What the module imports from Base differs from $imports_list" >&2
  status=1
fi
[ $status -eq 0 ] && echo "exports: $(wc -l <"$exports_list") symbols, imports from Base: $(wc -l <"$imports_list") symbols, as committed"
exit $status
