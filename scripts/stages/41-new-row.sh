#!/usr/bin/env bash
# A new Windows row, added as CONTRIBUTING's recipe says, in a scratch copy of the sources: a
# second x64 mingw-w64 row under a name of its own (its presets, and its records folder copied
# from mingw-x64). The copy must touch only the recipe's files; then the rows that the stages loop
# over hold it with its facts, its build runs its record checks against its own records folder and
# the machine it names, and passes them, its archive takes its name, and the page check takes a
# block of the page by its page name (and still rejects a name that is no row's). Fails on any of
# these.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
work="$PWD/build/new-row"
rm -rf "$work"
copy="$work/src"
copy_sources "$copy"
new=mingw-x64-second
git -C "$copy" init -q
git -C "$copy" add -A
git -C "$copy" -c user.name=trial -c user.email=trial@localhost commit -qm "the tree as it is"

# The recipe: the row's presets (a configure preset with its facts, a build, a test and a workflow
# preset), and its records folder. The toolchain file is the x64 row's own.
python3 - "$copy/CMakePresets.json" "$new" <<'PYTHON'
import json
import sys

path, name = sys.argv[1], sys.argv[2]
presets = json.load(open(path))
presets["configurePresets"].append({
    "name": name,
    "displayName": "A second 64-bit mingw-w64 row, made up by stage 41-new-row.sh",
    "inherits": "mingw-cross",
    "toolchainFile": "${sourceDir}/cmake/mingw-x86_64.cmake",
    "cacheVariables": {
        "QUORLONGCNN_ROW": name,
        "QUORLONGCNN_MACHINE": "AMD64",
        "QUORLONGCNN_RECORDS": "abi/" + name,
        "QUORLONGCNN_PACKAGE_FLAVOUR": "windows-x64-mingw-second",
        "QUORLONGCNN_PAGE": name,
    },
})
presets["buildPresets"].append({"name": name, "configurePreset": name})
presets["testPresets"].append({"name": name, "configurePreset": name, "inherits": "wine"})
presets["workflowPresets"].append({"name": name, "steps": [
    {"type": kind, "name": name} for kind in ("configure", "build", "test")]})
json.dump(presets, open(path, "w"), indent=2)
PYTHON
cp -r abi/mingw-x64 "$copy/abi/$new"

fail() {
  echo "new row $new: $*" >&2
  exit 1
}
touched="$(git -C "$copy" status --porcelain --untracked-files=all | sort)"
expected="$(printf '%s\n' " M CMakePresets.json" "?? abi/$new/Base.dll.exports" "?? abi/$new/layout.txt" \
  "?? abi/$new/quorlongcnn.dll.base-imports" "?? abi/$new/quorlongcnn.dll.exports" | sort)"
[ "$touched" = "$expected" ] || fail "the copy touched more than the recipe's files:
$touched"
echo "new row $new: added in CMakePresets.json and abi/$new/ alone"

# The rows that every stage loops over (scripts/lib.sh), with the row's facts.
facts="$(bash -c 'source "$1/scripts/lib.sh"
  for entry in "${windows_rows[@]}"; do
    read_row "$entry"
    echo "$row|$row_preset|$row_flavour|$row_machine|$row_toolchain|$row_records|$row_page|$row_archive"
  done' facts "$copy")"
grep -qxF "$new|$new|mingw|AMD64|cmake/mingw-x86_64.cmake|abi/$new|$new|windows-x64-mingw-second" \
  <<<"$facts" || fail "the stages' rows do not hold it with its facts:
$facts"
[ "$(wc -l <<<"$facts")" = $((${#windows_rows[@]} + 1)) ] || fail "the rows are not the old ones and it"
grep -qxF "  \"$new\"" <<<"$(cd "$copy" && cmake --list-presets=workflow)" || fail "no workflow preset"
echo "new row $new: among the rows the stages loop over, with its facts, and a workflow preset"

# Its build: the record checks name its records folder and its machine, and pass on its DLLs.
(cd "$copy" && cmake --preset "$new" >"$work/configure.log")
grep -qF "QuorLongCnn: row $new: mingw DLLs for AMD64, records in abi/$new" "$work/configure.log" ||
  fail "its configure does not say its row"
(cd "$copy" && cmake --build --preset "$new" --target quorlongcnn Base >"$work/build.log")
(cd "$copy" && ctest --preset "$new" -R '^records_' --show-only=json-v1) >"$work/tests.json"
python3 - "$work/tests.json" "$copy/abi/$new" <<'PYTHON' || fail "its record checks are not its own"
import json
import sys

tests = json.load(open(sys.argv[1]))["tests"]
records = sys.argv[2]
names = sorted(test["name"] for test in tests)
assert len(names) == 5, names
for test in tests:
    command = " ".join(test["command"])
    assert records + "/" in command, command
    if "dll_tables" in test["name"]:
        assert "--machine=AMD64" in command, command
print("new row: record checks " + ", ".join(names))
PYTHON
(cd "$copy" && ctest --preset "$new" -R '^records_') >"$work/records.log" ||
  { cat "$work/records.log"; fail "its record checks fail"; }
grep -q '100% tests passed, 0 tests failed out of 5' "$work/records.log" ||
  fail "its record checks did not all run"
echo "new row $new: its 5 record checks ran against abi/$new and passed"

# Its archive's name.
name="$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$copy/build/$new/CPackConfig.cmake")"
[ "$name" = "quorlongcnn-$(head -n 1 VERSION)-windows-x64-mingw-second-debug" ] ||
  fail "its archive is named $name"
echo "new row $new: archive $name"

# The page check: a block named for the row's page is one that the host recipe's stage takes (it
# runs every row's blocks by name); a block of a name that is no row's is still rejected.
printf '%s\n' '' "<!-- begin $new-archive -->" '```sh' "cmake --build build/windows-$new --target package" \
  '```' "<!-- end $new-archive -->" >>"$copy/docs/windows-host.md"
python3 scripts/check-docs.py "$copy" >"$work/docs.log" 2>&1 ||
  { cat "$work/docs.log"; fail "the page check rejects the row's block"; }
printf '%s\n' '' "<!-- begin mingw-x64-third-archive -->" '```sh' "cmake --build build/third" '```' \
  "<!-- end mingw-x64-third-archive -->" >>"$copy/docs/windows-host.md"
if python3 scripts/check-docs.py "$copy" >"$work/docs.log" 2>&1; then
  fail "the page check takes a block of a row that does not exist"
fi
grep -qF "no stage takes the block 'mingw-x64-third-archive'" "$work/docs.log" ||
  { cat "$work/docs.log"; fail "the page check failed for another reason"; }
echo "new row $new: the page check takes its blocks, and still rejects a name that is no row's"
rm -rf "$work"
