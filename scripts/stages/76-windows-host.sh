#!/usr/bin/env bash
# 76-windows-host.sh [ROW]: a Windows host team's recipe (docs/windows-host.md), every block run as
# it stands there, for every Windows row (the row presets of CMakePresets.json) in turn, or for the
# one named; each row in a scratch tree of its own, build/windows-host/ROW, so that the stages'
# graph runs the rows side by side: the Release install and its archive, the archive
# unpacked and used as a host team would (scripts/check-archive.sh: the one place where a Windows
# archive is checked), then the team's own program (the front page's CMakeLists.txt) found through
# CMAKE_PREFIX_PATH, built and run under Wine with the prefix's DLLs beside it: our
# host-and-client program, and the host guide's smallest host (with the page's raised log level in
# the Visual C++ check flavour, which aborts without it). /src/quorlongcnn and the /opt prefixes
# become folders of the row's scratch tree. A row that the page does not show yet follows the blocks
# of its flavour's first row, with that row's preset, toolchain file, build folder and prefix
# replaced by its own, as a host team would for a new architecture.
# Then the archive names of the builds that CI does not install: a Debug build's archive never
# takes the Release archive's name.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
source scripts/page-blocks.sh
source scripts/smallest-host.sh
source scripts/wine-session.sh
page=docs/windows-host.md
# The longer page names first, so that /opt/quorlongcnn-mingw-x64 is not taken for
# /opt/quorlongcnn-mingw followed by -x64.
mapfile -t page_names < <(for line in "${windows_rows[@]}"; do
  read_row "$line"
  echo "${#row_page} $row_page"
done | sort -rn | cut -d' ' -f2)
version="$(head -n 1 VERSION)"

# The host program of each flavour: its source, the files beside it, and the line that says it
# passed. The Visual C++ one needs none of the C++ library's compiled streams, which the stand-in
# runtime lacks. Then the block of the page that the smallest host of the flavour adds to its
# host.cpp (the check flavour's raised log level, so that no destruction message may be logged).
host_mingw=(examples/consumer/host_and_client.cpp examples/consumer/relay_client.h)
passed_mingw='^session passed'
smallest_added_mingw=""
host_msvc=(windows/msvc/host_program.cpp)
passed_msvc='PASSED: 0 checks failed'
smallest_added_msvc=msvc-log-level
# What the archive's consumer adds to its configure line: for mingw-w64, a static C++ runtime, so
# that the programs need no DLL that the archive does not hold.
consumer_mingw=(-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++)
consumer_msvc=()

# row_block NAME: the file of the page's block ROW_PAGE-NAME for the current row, or of the block
# of the flavour's first row with that row's names replaced by this row's (template_* below).
row_block() {
  if grep -qxF "<!-- begin $row_page-$1 -->" "$page_sources/$page"; then
    page_block "$page" "$row_page-$1"
    return
  fi
  page_paths=("--preset $template_preset =--preset $row_preset "
    "$template_toolchain=$row_toolchain" "windows-$template_page=windows-$row_page"
    "/opt/quorlongcnn-$template_page=/opt/quorlongcnn-$row_page" "${page_paths[@]}")
  mv "$(page_block "$page" "$template_page-$1")" "$page_work/$row_page-$1.block"
  echo "$page_work/$row_page-$1.block"
}

# run_row_block NAME FOLDER: that block run in FOLDER, its output in ROW_PAGE-NAME.log.
run_row_block() {
  run_block_file "$page" "$(row_block "$1")" "$row_page-$1" "$2"
}

# host_program FOLDER: the row's host commands of the page run in FOLDER; then, since Wine finds
# DLLs that Windows would not (its own built-ins among them), every DLL the program imports must
# be a system DLL or lie beside the program, as Windows needs.
host_program() {
  run_row_block host "$1"
  objdump -p "$1/build/my_host.exe" | sed -n 's/^\s*DLL Name: //p' | while read -r imported; do
    if ! grep -qixE 'kernel32\.dll|msvcrt\.dll|ucrtbase\.dll|vcruntime140\.dll|api-ms-win-.*\.dll' \
      <<<"$imported" && [ ! -e "$1/build/$imported" ]; then
      echo "$page: the $row host program imports $imported, which is not beside it" >&2
      exit 1
    fi
  done
}

# The host guide's smallest host, built and run by the row's host commands, with the flavour's
# added block at the end of host.cpp.
smallest_host() {
  local folder="$page_work/$row_page-smallest-host" added="smallest_added_$row_flavour"
  smallest_host_project "$folder" ${!added:+"$page" "${!added}"}
  host_program "$folder"
  smallest_host_ran "$page_work/$row_page-host.log" "$guide_output" ${!added:+quiet}
}

# after_archive: run for each row once its archive is made (the row's read_row fields are set).
after_archive() {
  local consumer="consumer_$row_flavour[@]"
  bash scripts/check-archive.sh "$page_work/src/build/windows-$row_page" "$PWD/$row_toolchain" \
    "${!consumer}"
}

# after_hosts_FLAVOUR: run for each row of the flavour after its host programs.
# The check flavour's limit, as the page states it: without the page's lines the same host aborts
# at the instance's destruction, in the stand-in of the C++ library's streams.
after_hosts_msvc() {
  local unraised="$page_work/$row_page-unraised-host" block
  smallest_host_project "$unraised"
  block="$(row_block host)"
  if (cd "$unraised" && bash "$block") >"$unraised.log" 2>&1; then
    echo "$page: the $row host ran without the raised log level; the page's limit is wrong" >&2
    exit 1
  fi
  grep -q 'ok   the client.s call reached the host' "$unraised.log"
  grep -q 'stand-in of the C++ library.s streams or strings was reached' "$unraised.log"
  echo "$page: without the page's lines the $row host aborts at the instance's destruction"
}

# once_FLAVOUR: run for the flavour's first row, after its host programs.
# The page's link option is what lets the mingw-w64 program run on the prefix's DLLs alone;
# without it the program imports libstdc++-6.dll, and runs once the DLL the page names is beside
# it.
once_mingw() {
  local host="$page_work/$row_page-host" prefix="$page_work/opt-$row_page" compiler
  if objdump -p "$host/build/my_host.exe" | grep -qi 'DLL Name: libstdc++-6.dll'; then
    echo "$page: the $row host program imports libstdc++-6.dll despite -static-libstdc++" >&2
    exit 1
  fi
  [ ! -e "$prefix/bin/libstdc++-6.dll" ]
  local shared="$host/shared-runtime"
  cmake -S "$host" -B "$shared" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/$row_toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$shared" >/dev/null
  cp "$prefix"/bin/*.dll "$shared/"
  if wine "$shared/my_host.exe" >/dev/null 2>&1; then
    echo "$page: a $row host program without -static-libstdc++ ran without libstdc++-6.dll" >&2
    exit 1
  fi
  compiler="$(compiler_of "$shared")"
  cp "$("$compiler" -print-file-name=libstdc++-6.dll)" "$shared/"
  wine "$shared/my_host.exe" | grep -q "$passed_mingw"
  echo "$page: without -static-libstdc++ the $row program runs once libstdc++-6.dll is beside it"
}

# recipe: the page's recipe for the current row, as the stage's opening comment says.
recipe() {
  local host="$page_work/$row_page-host" prefix="$page_work/opt-$row_page" archive file
  local template_page="${template_pages[$row_flavour]}"
  local template_toolchain="${template_toolchains[$row_flavour]}"
  local template_preset="${template_presets[$row_flavour]}"
  run_row_block install "$page_work/src"
  for file in bin/quorlongcnn.dll bin/Base.dll lib/cmake/QuorLongCnn/QuorLongCnnConfig.cmake \
    share/doc/quorlongcnn/html/index.html; do
    [ -f "$prefix/$file" ] || { echo "$page: the $row install has no $file" >&2; exit 1; }
  done
  run_row_block archive "$page_work/src"
  archive="$page_work/src/build/windows-$row_page/archives/quorlongcnn-$version-$row_archive.zip"
  [ -f "$archive" ] || { echo "$page: no $archive" >&2; exit 1; }
  after_archive

  mkdir -p "$host"
  bash scripts/readme-block.sh find_package README.md >"$host/CMakeLists.txt"
  local sources="host_$row_flavour[@]" passed="passed_$row_flavour"
  local files=("${!sources}")
  cp "${files[0]}" "$host/host.cpp"
  [ "${#files[@]}" -gt 1 ] && cp "${files[@]:1}" "$host/"
  host_program "$host"
  grep -q "${!passed}" "$page_work/$row_page-host.log"
  if [ "${first_rows[$row_flavour]}" = "$row" ] && declare -F "once_$row_flavour" >/dev/null; then
    "once_$row_flavour"
  fi
  smallest_host
  if declare -F "after_hosts_$row_flavour" >/dev/null; then
    "after_hosts_$row_flavour"
  fi
}

# The Debug build of the row's preset names its archive apart: the preset configured in a folder of
# the row's scratch tree (its own folder is 40-windows.sh's, which may be running its suite).
debug_archive_name() {
  local name
  cmake --preset "$row_preset" -B "$page_work/debug-preset" >/dev/null
  name="$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' \
    "$page_work/debug-preset/CPackConfig.cmake")"
  case "$name" in
    *-debug) echo "preset $row_preset: archive $name" ;;
    *) echo "preset $row_preset (Debug) names its archive $name, like a Release build's" >&2; exit 1 ;;
  esac
}

# The first row of each flavour: its blocks stand in for a row that the page does not show, and
# the flavour's once_ check runs with it.
declare -A first_rows=() template_pages=() template_toolchains=() template_presets=()
for line in "${windows_rows[@]}"; do
  read_row "$line"
  if [ -z "${first_rows[$row_flavour]:-}" ]; then
    first_rows[$row_flavour]="$row" template_pages[$row_flavour]="$row_page"
    template_toolchains[$row_flavour]="$row_toolchain" template_presets[$row_flavour]="$row_preset"
  fi
done
start_wine_session
rows_to_run "${1:-}"
for entry in "${rows_to_run[@]}"; do
  read_row "$entry"
  echo "--- $row: the recipe as docs/windows-host.md shows it for $row_page"
  page_work="$PWD/build/windows-host/$row"
  rm -rf "$page_work"
  mkdir -p "$page_work"
  page_paths=("/src/quorlongcnn=$page_work/src")
  for name in "${page_names[@]}"; do
    page_paths+=("/opt/quorlongcnn-$name=$page_work/opt-$name")
  done
  copy_sources "$page_work/src"
  guide_output="$(page_block docs/host-guide.md smallest-host-output)"
  recipe
  debug_archive_name
  rm -rf "$page_work"
done
