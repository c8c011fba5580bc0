#!/usr/bin/env bash
# A Windows host team's recipe (docs/windows-host.md), every block run as it stands there, for
# both flavours on both architectures: the Release install and its archive, then the team's own
# program (the front page's CMakeLists.txt) found through CMAKE_PREFIX_PATH, built and run under
# Wine (64-bit Wine for x64) with the prefix's DLLs beside it: our host-and-client program, and
# the host guide's smallest host (with the page's raised log level in the Visual C++ check flavour,
# which aborts without it). /src/quorlongcnn and the /opt prefixes become folders of a scratch tree.
# Then the archive names of the builds that CI does not install: a Debug build's archive never
# takes the Release archive's name.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/page-blocks.sh
source scripts/smallest-host.sh
source scripts/wine-session.sh
page=docs/windows-host.md
page_work="$PWD/build/windows-host"
rm -rf "$page_work"
mkdir -p "$page_work"
page_paths=("/src/quorlongcnn=$page_work/src"
  "/opt/quorlongcnn-mingw-x64=$page_work/opt-mingw-x64" "/opt/quorlongcnn-msvc-x64=$page_work/opt-msvc-x64"
  "/opt/quorlongcnn-mingw=$page_work/opt-mingw" "/opt/quorlongcnn-msvc=$page_work/opt-msvc")
version="$(head -n 1 VERSION)"
jobs="${QUORLONGCNN_JOBS:-$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"
# The Wine prefix outlives the scratch tree, so that the session's server is found and stopped
# when the stage ends.
mkdir -p build/windows-host-wine
start_wine_session "$PWD/build/windows-host-wine/wine-prefix"

copy_sources "$page_work/src"
guide_output="$(page_block docs/host-guide.md smallest-host-output)"

# FLAVOUR HOST-BLOCK FOLDER: the flavour's host commands of the page run in FOLDER; then, since
# Wine finds DLLs that Windows would not (its own built-ins among them), every DLL the program
# imports must be a system DLL or lie beside the program, as Windows needs.
host_program() {
  run_page_block "$page" "$2" "$3"
  objdump -p "$3/build/my_host.exe" | sed -n 's/^\s*DLL Name: //p' | while read -r imported; do
    if ! grep -qixE 'kernel32\.dll|msvcrt\.dll|ucrtbase\.dll|vcruntime140\.dll|api-ms-win-.*\.dll' \
      <<<"$imported" && [ ! -e "$3/build/$imported" ]; then
      echo "$page: the $1 host program imports $imported, which is not beside it" >&2
      exit 1
    fi
  done
}

# FLAVOUR INSTALL-BLOCK ARCHIVE-BLOCK HOST-BLOCK ARCHIVE-NAME HOST-SOURCE [FILE-BESIDE-IT]
recipe() {
  local flavour="$1" host="$page_work/$1-host" prefix="$page_work/opt-$1" archive
  run_page_block "$page" "$2" "$page_work/src"
  for file in bin/quorlongcnn.dll bin/Base.dll lib/cmake/QuorLongCnn/QuorLongCnnConfig.cmake \
    share/doc/quorlongcnn/html/index.html; do
    [ -f "$prefix/$file" ] || { echo "$page: the $flavour install has no $file" >&2; exit 1; }
  done
  run_page_block "$page" "$3" "$page_work/src"
  archive="$page_work/src/build/windows-$flavour/archives/quorlongcnn-$version-$5.zip"
  [ -f "$archive" ] || { echo "$page: no $archive" >&2; exit 1; }

  mkdir -p "$host"
  bash scripts/readme-block.sh find_package README.md >"$host/CMakeLists.txt"
  cp "$6" "$host/host.cpp"
  [ $# -gt 6 ] && cp "$7" "$host/"
  host_program "$flavour" "$4" "$host"
}

# FLAVOUR HOST-BLOCK [ADDED-BLOCK]: the host guide's smallest host, built and run by the
# flavour's host commands, with the page's ADDED-BLOCK at the end of host.cpp (the check flavour's
# raised log level, so that no destruction message may be logged).
smallest_host() {
  local folder="$page_work/$1-smallest-host"
  smallest_host_project "$folder" ${3:+"$page" "$3"}
  host_program "$1" "$2" "$folder"
  smallest_host_ran "$page_work/$2.log" "$guide_output" ${3:+quiet}
}

recipe mingw mingw-install mingw-archive mingw-host windows-i686-mingw \
  examples/consumer/host_and_client.cpp examples/consumer/relay_client.h
grep -q '^session passed' "$page_work/mingw-host.log"
smallest_host mingw mingw-host
recipe msvc msvc-install msvc-archive msvc-host windows-x86-msvc-check windows/msvc/host_program.cpp
grep -q 'PASSED: 0 checks failed' "$page_work/msvc-host.log"
smallest_host msvc msvc-host msvc-log-level
recipe mingw-x64 mingw-x64-install mingw-x64-archive mingw-x64-host windows-x64-mingw \
  examples/consumer/host_and_client.cpp examples/consumer/relay_client.h
grep -q '^session passed' "$page_work/mingw-x64-host.log"
smallest_host mingw-x64 mingw-x64-host
recipe msvc-x64 msvc-x64-install msvc-x64-archive msvc-x64-host windows-x64-msvc-check \
  windows/msvc/host_program.cpp
grep -q 'PASSED: 0 checks failed' "$page_work/msvc-x64-host.log"
smallest_host msvc-x64 msvc-x64-host msvc-log-level

# The check flavour's limit, as the page states it: without the page's lines the same host aborts
# at the instance's destruction, in the stand-in of the C++ library's streams.
for flavour in msvc msvc-x64; do
  unraised="$page_work/$flavour-unraised-host"
  smallest_host_project "$unraised"
  if (cd "$unraised" && bash "$(page_block "$page" "$flavour-host")") >"$unraised.log" 2>&1; then
    echo "$page: the $flavour host ran without the raised log level; the page's limit is wrong" >&2
    exit 1
  fi
  grep -q 'ok   the client.s call reached the host' "$unraised.log"
  grep -q 'stand-in of the C++ library.s streams or strings was reached' "$unraised.log"
  echo "$page: without the page's lines the $flavour host aborts at the instance's destruction"
done

# The page's link option is what lets the program run on the prefix's DLLs alone; without it the
# program imports libstdc++-6.dll, and runs once the DLL the page names is beside it.
if objdump -p "$page_work/mingw-host/build/my_host.exe" | grep -qi 'DLL Name: libstdc++-6.dll'; then
  echo "$page: the mingw host program imports libstdc++-6.dll despite -static-libstdc++" >&2
  exit 1
fi
[ ! -e "$page_work/opt-mingw/bin/libstdc++-6.dll" ]
shared="$page_work/mingw-host/shared-runtime"
cmake -S "$page_work/mingw-host" -B "$shared" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$page_work/opt-mingw" >/dev/null
cmake --build "$shared" >/dev/null
cp "$page_work"/opt-mingw/bin/*.dll "$shared/"
if wine "$shared/my_host.exe" >/dev/null 2>&1; then
  echo "$page: a host program without -static-libstdc++ ran without libstdc++-6.dll" >&2
  exit 1
fi
cp "$(i686-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)" "$shared/"
wine "$shared/my_host.exe" | grep -q '^session passed'
echo "$page: without -static-libstdc++ the program runs once libstdc++-6.dll is beside it"

# The Debug builds of the Windows presets name their archives apart.
for preset in mingw msvc-cross mingw-x64 msvc-cross-x64; do
  cmake --preset "$preset" -B "$page_work/preset-$preset" >/dev/null
  name="$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' \
    "$page_work/preset-$preset/CPackConfig.cmake")"
  case "$name" in
    *-debug) echo "preset $preset: archive $name" ;;
    *) echo "preset $preset (Debug) names its archive $name, like a Release build's" >&2; exit 1 ;;
  esac
done
rm -rf "$page_work"
