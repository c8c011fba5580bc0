#!/usr/bin/env bash
# check-hardening.sh [--debug-dir DIR] [--visual-cpp] BINARY...: the release gate's rules, one per
# mitigation, over each shared library (ELF) or DLL (PE). Each rule prints one line, "ok" or
# "MISSING" with the mitigation and how to get it; any missing mitigation fails the run.
#   --debug-dir DIR  where a stripped library's debug file is (the symbols archive, unpacked): it
#                    holds the compiler's recorded switches (DW_AT_producer) that the
#                    stack-protector and stack-clash rules read;
#   --visual-cpp     the DLLs come from the Visual C++ flavour (its rules: /GS's cookie in the load
#                    configuration, Control Flow Guard, CET, SafeSEH), else from mingw-w64.
# The compiler's switches are read from our own compile units only (contracts/, proxy/,
# host_base/, testing_kit/): the toolchain's static runtimes are not ours to build.
#
# Rule: a rule reads only what the binary (or its debug file) records, never how it was built,
# and its trial (scripts/check-hardening-trial.sh) shows it failing on a binary without it.
set -euo pipefail
# (Each listing is read whole before grep answers, so that no tool is cut off midway.)
debug_dir=""
visual_cpp=0
while [ $# -gt 0 ]; do
  case "$1" in
    --debug-dir) debug_dir="$2"; shift 2 ;;
    --visual-cpp) visual_cpp=1; shift ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--debug-dir DIR] [--visual-cpp] BINARY..." >&2; exit 2; }
readobj="$(command -v llvm-readobj-19 || command -v llvm-readobj)"
our_sources='^(\./)?(contracts|proxy|host_base|testing_kit)/'
failed=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# rule PASSED NAME HOW: the line for one rule of the current binary.
rule() {
  if [ "$1" = 1 ]; then
    echo "  ok       $2"
  else
    echo "  MISSING  $2: $3"
    failed=1
  fi
}

# debug_file BINARY: the file that holds BINARY's debug information: itself, or the debug file its
# .gnu_debuglink names, beside it or under --debug-dir. Empty when there is none.
debug_file() {
  local link
  if grep -qE '^ +[0-9]+ \.debug_info' <<<"$(objdump -h "$1" 2>/dev/null)"; then
    echo "$1"
    return
  fi
  rm -f "$work/debuglink"
  objcopy --dump-section ".gnu_debuglink=$work/debuglink" "$1" "$work/copy" 2>/dev/null || true
  [ -s "$work/debuglink" ] || return 0
  link="$(tr '\0' '\n' <"$work/debuglink" | sed -n 1p)"
  if [ -f "$(dirname "$1")/$link" ]; then
    echo "$(dirname "$1")/$link"
  elif [ -n "$debug_dir" ]; then
    find "$debug_dir" -name "$link" -type f -print -quit
  fi
}

# producers BINARY: the recorded switches of each of our compile units, one line each.
producers() {
  local file
  file="$(debug_file "$1")"
  [ -n "$file" ] || return 0
  objdump --dwarf=info --dwarf-depth=1 "$file" 2>/dev/null | awk -v ours="$our_sources" '
    /DW_TAG_compile_unit/ { if (name ~ ours) print producer; name = ""; producer = "" }
    /DW_AT_producer/ { sub(/^.*DW_AT_producer *: (\(indirect string[^)]*\): )?/, ""); producer = $0 }
    /DW_AT_name/ && name == "" { sub(/^.*DW_AT_name *: (\(indirect (line )?string[^)]*\): )?/, ""); name = $0 }
    END { if (name ~ ours) print producer }'
}

# compiled_with BINARY FAMILY WANTED: 1 when our compile units exist and in each the last recorded
# switch of FAMILY (an extended regular expression: the switch, its variants and its -fno- form)
# is one that WANTED matches, since the last one on a command line is the one that holds.
compiled_with() {
  local recorded
  recorded="$(producers "$1")"
  if [ -n "$recorded" ] && awk -v family="^($2)$" -v wanted="^($3)$" '
    { last = ""; for (i = 1; i <= NF; i++) if ($i ~ family) last = $i; if (last !~ wanted) bad = 1 }
    END { exit bad }' <<<"$recorded"; then
    echo 1
  else
    echo 0
  fi
}

# The functions that _FORTIFY_SOURCE replaces by a checked one (__NAME_chk) where the compiler can
# see the destination's size.
checkable='memcpy|memmove|memset|mempcpy|stpcpy|stpncpy|strcpy|strncpy|strcat|strncat|sprintf|snprintf|vsprintf|vsnprintf|printf|fprintf|vprintf|vfprintf|dprintf|vdprintf|fgets|fread|gets|read|pread|pread64|readlink|getcwd|realpath|wmemcpy|wmemmove|wmemset|wcscpy|wcsncpy|wcscat|wcsncat|swprintf|poll|ppoll|recv|recvfrom|ttyname_r|getlogin_r|gethostname|confstr|mbstowcs|wcstombs'
protector_switches='-f(no-)?stack-protector(-[a-z]+)?'
no_debug="the compiler's switches are recorded in the debug information (DW_AT_producer), and none was found: build with debug information, and give --debug-dir the unpacked symbols archive"

check_elf() {
  local file="$1" headers dynamic imports
  headers="$(readelf -lW "$file")"
  dynamic="$(readelf -dW "$file")"
  imports="$(nm -D --undefined-only "$file" | awk '{ print $NF }' | sed 's/@.*//')"
  rule "$(grep -q GNU_RELRO <<<"$headers" && echo 1 || echo 0)" "RELRO" \
    "the relocated data is never made read-only: link with -Wl,-z,relro"
  rule "$(grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' <<<"$dynamic" && echo 1 || echo 0)" \
    "BIND_NOW (full RELRO)" \
    "symbols are bound lazily, so the global offset table stays writable: link with -Wl,-z,now"
  rule "$(grep -qE 'GNU_STACK +(0x[0-9a-f]+ +){5}RW ' <<<"$headers" && echo 1 || echo 0)" \
    "non-executable stack" "the stack is executable or unmarked: link with -Wl,-z,noexecstack"
  rule "$(compiled_with "$file" "$protector_switches" '-fstack-protector-(strong|all)')" "stack protector" \
    "$(fail_how "$file" "a compile unit of ours has no stack protector: compile with -fstack-protector-strong")"
  rule "$(compiled_with "$file" '-f(no-)?stack-clash-protection' '-fstack-clash-protection')" "stack clash protection" \
    "$(fail_how "$file" "a compile unit of ours has no stack clash protection: compile with -fstack-clash-protection")"
  local fortify=1
  if grep -qxE "$checkable" <<<"$imports" && ! grep -qE '^__[a-z0-9_]+_chk$' <<<"$imports"; then
    fortify=0
  fi
  rule "$fortify" "FORTIFY_SOURCE" "it calls $(grep -xE "$checkable" <<<"$imports" | head -n 3 |
    paste -sd, -) unchecked, and no checked function: compile optimised with -D_FORTIFY_SOURCE=2"
}

# fail_how BINARY MESSAGE: MESSAGE, or why the rule could not read the switches at all.
fail_how() {
  if [ -z "$(producers "$1")" ]; then
    echo "$no_debug"
  else
    echo "$2"
  fi
}

# flag LISTING NAME: 1 when the listing holds the flag NAME.
flag() {
  grep -q "$2" <<<"$1" && echo 1 || echo 0
}

check_pe() {
  local file="$1" listing sections config debug wide=0
  listing="$("$readobj" --file-headers "$file")"
  sections="$("$readobj" --sections "$file")"
  config="$("$readobj" --coff-load-config "$file" 2>/dev/null)" || config=""
  debug="$("$readobj" --coff-debug-directory "$file" 2>/dev/null)" || debug=""
  grep -q 'Magic: 0x20B' <<<"$listing" && wide=1
  rule "$(flag "$listing" IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE)" "ASLR (DYNAMIC_BASE)" \
    "the DLL loads at a fixed address: link with /DYNAMICBASE (mingw-w64: --dynamicbase)"
  rule "$(grep -qE 'BaseRelocationTableSize: 0x[1-9A-F]' <<<"$listing" && echo 1 || echo 0)" \
    "ASLR (relocations kept)" "the base relocations were stripped, so the DLL cannot move: keep them (no --disable-reloc-section)"
  rule "$(flag "$listing" IMAGE_DLL_CHARACTERISTICS_NX_COMPAT)" "DEP (NX_COMPAT)" \
    "data pages may run as code: link with /NXCOMPAT (mingw-w64: --nxcompat)"
  if [ "$wide" = 1 ]; then
    rule "$(flag "$listing" IMAGE_DLL_CHARACTERISTICS_HIGH_ENTROPY_VA)" \
      "high-entropy ASLR (HIGH_ENTROPY_VA)" \
      "ASLR uses only 32 bits of the address space: link with /HIGHENTROPYVA (mingw-w64: --high-entropy-va)"
  fi
  # Each section's name and whether it is writable, executable, shared.
  local unsafe
  unsafe="$(awk '
    /^  Section \{/ { name = ""; w = 0; x = 0; s = 0 }
    /^    Name: / { name = $2 }
    /IMAGE_SCN_MEM_WRITE/ { w = 1 }
    /IMAGE_SCN_MEM_EXECUTE/ { x = 1 }
    /IMAGE_SCN_MEM_SHARED/ { s = 1 }
    /^  \}/ { if (w && (x || s)) printf "%s ", name }' <<<"$sections")"
  rule "$([ -z "$unsafe" ] && echo 1 || echo 0)" "no writable and executable or shared section" \
    "section ${unsafe% }is writable and executable or shared: merge it into a read-only or a non-executable section"
  if [ "$visual_cpp" = 1 ]; then
    local cookie
    cookie="$(sed -n 's/^ *SecurityCookie: //p' <<<"$config")"
    rule "$([ -n "$cookie" ] && [ "$cookie" != 0x0 ] && echo 1 || echo 0)" \
      "stack protector (/GS cookie in the load configuration)" \
      "no load configuration points at the /GS cookie, so the loader never randomises it: compile with /GS and link the runtime's _load_config_used"
    local cfg=0 count
    count="$(sed -n 's/^ *GuardCFFunctionCount: //p' <<<"$config")"
    if [ "$(flag "$listing" IMAGE_DLL_CHARACTERISTICS_GUARD_CF)" = 1 ] &&
      grep -qw CF_INSTRUMENTED <<<"$config" &&
      grep -qw CF_FUNCTION_TABLE_PRESENT <<<"$config" &&
      [ -n "$count" ] && [ "$count" != 0 ]; then
      cfg=1
    fi
    rule "$cfg" "Control Flow Guard (GUARD_CF, instrumented, with its function table)" \
      "indirect calls are not checked: compile and link with /guard:cf, with a load configuration that has the guard fields"
    rule "$(flag "$debug" IMAGE_DLL_CHARACTERISTICS_EX_CET_COMPAT)" "CET shadow stack compatible" \
      "the DLL is not marked CET compatible: link with /CETCOMPAT"
    if [ "$wide" = 0 ]; then
      local handlers
      handlers="$(sed -n 's/^ *SEHandlerTable: //p' <<<"$config")"
      rule "$([ "$(flag "$listing" IMAGE_DLL_CHARACTERISTICS_NO_SEH)" = 0 ] && [ -n "$handlers" ] &&
        [ "$handlers" != 0x0 ] && echo 1 || echo 0)" "SafeSEH (a table of safe exception handlers)" \
        "32-bit Windows cannot tell the DLL's exception handlers from forged ones: link with /SAFESEH and a load configuration that points at the table"
    fi
  else
    rule "$(compiled_with "$file" "$protector_switches" '-fstack-protector-(strong|all)')" "stack protector" \
      "$(fail_how "$file" "a compile unit of ours has no stack protector: compile with -fstack-protector-strong, with libssp linked statically")"
  fi
}

for binary in "$@"; do
  echo "$binary:"
  case "$(head -c 4 "$binary" | od -An -c | tr -d ' ')" in
    177ELF) check_elf "$binary" ;;
    MZ*) check_pe "$binary" ;;
    *) rule 0 "a binary" "$binary is neither ELF nor PE" ;;
  esac
done
if [ "$failed" != 0 ]; then
  echo "check-hardening: a mitigation is missing (above)" >&2
  exit 1
fi
