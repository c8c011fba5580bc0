#!/usr/bin/env bash
# check_version_resources.sh READOBJ EMULATOR PROGRAM SOURCE_DIR PROBE_VERSION PROBE DLL...
#
# Checks the version resource of each DLL two ways: in the image's resource table (READOBJ,
# llvm-readobj, must list a VERSIONINFO), and through the Windows version API, PROGRAM
# (windows/version_resource_program.cpp, built for the DLLs' flavour and architecture) run under
# EMULATOR, against VERSION and LICENSE in SOURCE_DIR and each file's own name. PROBE is a DLL
# whose resource the same template rendered for PROBE_VERSION, whose three numbers differ: read
# back, it shows numbers written in the wrong order even when VERSION's happen to hide it. Each
# check is also tried where it must fail: PROGRAM's own image has no resource, and a version other
# than VERSION's is refused.
set -euo pipefail
readobj="$1" emulator="$2" program="$3" sources="$4" probe_version="$5" probe="$6"
shift 6
dlls=("$@")
version="$(head -n 1 "$sources/VERSION")"
copyright="$(grep -m 1 '^Copyright ' "$sources/LICENSE")"
failed=0

has_version_table() {
  grep -q '^  Type: VERSIONINFO (ID 16) \[' <<<"$("$readobj" --coff-resources "$1")"
}
for dll in "${dlls[@]}"; do
  if ! has_version_table "$dll"; then
    echo "$(basename "$dll"): the resource table holds no VERSIONINFO"
    failed=1
  fi
done
if has_version_table "$program"; then
  echo "$(basename "$program") has a VERSIONINFO of its own; the table check proves nothing"
  failed=1
fi

# Wine ends its lines with CR. The program's exit status says what its last line says.
run() { "$emulator" "$program" "$@" 2>&1 | sed 's/\r$//'; }
output="$(run "$version" "$copyright" "${dlls[@]}" || true)"
echo "$output"
grep -qx "PASSED: 0 failures in ${#dlls[@]} DLLs" <<<"$output" || failed=1

IFS=. read -r probe_major probe_minor probe_patch <<<"$probe_version"
if [ "$probe_major" = "$probe_minor" ] || [ "$probe_minor" = "$probe_patch" ] ||
  [ "$probe_major" = "$probe_patch" ]; then
  echo "the probe's version $probe_version repeats a number; it cannot show them swapped"
  failed=1
fi
output="$(run "$probe_version" "$copyright" "$probe" || true)"
echo "$output"
grep -qx "PASSED: 0 failures in 1 DLLs" <<<"$output" || failed=1

if ! grep -q ': no version resource' <<<"$(run "$version" "$copyright" "$program" || true)"; then
  echo "the version API found a version resource in $(basename "$program"); the check proves nothing"
  failed=1
fi
wrong="$((${version%%.*} + 1)).0.0"
if ! grep -q "FileVersion is '$version', expected '$wrong'" \
  <<<"$(run "$wrong" "$copyright" "${dlls[0]}" || true)"; then
  echo "the version API check took $(basename "${dlls[0]}") for version $wrong; it proves nothing"
  failed=1
fi
[ "$failed" = 0 ] && echo "version resources: ${#dlls[@]} DLLs say $version in their resource" \
  "table and through the version API, each with its own name, and the probe says $probe_version"
exit "$failed"
