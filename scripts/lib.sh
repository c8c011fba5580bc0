# Sourced by the stages and scripts: what each of them would otherwise write out again. The
# parallel jobs, the "libraries only, Release" configure, a copy of the sources, and the Windows
# rows of windows/flavours.txt.
#
# Rule: a stage that needs a fact of a Windows flavour or architecture reads it from its row
# (read_row); it never names a flavour's toolchain, preset or records folder itself.
quorlongcnn_sources="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${QUORLONGCNN_JOBS:-$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CTEST_PARALLEL_LEVEL="$jobs"

# configure_libraries SOURCE_DIR BUILD_DIR [CMAKE_ARGUMENT...]: the module and Base alone, Release,
# warnings as errors (our own builds, with the pinned toolchains), no tests, sample host or test
# kit. Later arguments override these, as on any cmake command line.
configure_libraries() {
  local sources="$1" build="$2"
  shift 2
  cmake -S "$sources" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORLONGCNN_WARNINGS_AS_ERRORS=ON -DQUORLONGCNN_BUILD_TESTS=OFF \
    -DQUORLONGCNN_BUILD_SAMPLE_HOST=OFF -DQUORLONGCNN_BUILD_TESTING_KIT=OFF "$@" >/dev/null
}

# copy_sources DEST: the repository's files (committed or not, ignored ones left out) into DEST.
copy_sources() {
  mkdir -p "$1"
  (cd "$quorlongcnn_sources" && git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf -) | tar -xf - -C "$1"
}

# The Windows rows, one line each: ROW PRESET TOOLCHAIN PAGE ARCHIVE (windows/flavours.txt says
# what each column is).
mapfile -t windows_rows < <(grep -v -e '^#' -e '^[[:space:]]*$' \
  "$quorlongcnn_sources/windows/flavours.txt")

# read_row LINE: sets row, row_flavour (mingw, msvc), row_arch (x86, x64), row_preset,
# row_toolchain (relative to the sources), row_page and row_archive from one line of windows_rows.
read_row() {
  read -r row row_preset row_toolchain row_page row_archive <<<"$1"
  row_flavour="${row%%-*}" row_arch="${row#*-}"
}

# compiler_of BUILD_DIR: the C++ compiler that CMake found for a configured build tree.
compiler_of() {
  sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake |
    head -n 1
}

# run_rows FUNCTION [FLAVOUR]: FUNCTION once for every row (of FLAVOUR only, when given), with the
# row's read_row fields set, the rows side by side: a build's configure and link and a Wine
# program's start keep one core busy, so rows that overlap share the machine better than rows one
# after the other. Each row's output is shown in row order once all have ended; a row that fails
# fails the call, after every row's output is shown.
run_rows() {
  local function="$1" flavour="${2:-}" line out name status=0 pids=() names=() i
  out="$(mktemp -d)"
  for line in "${windows_rows[@]}"; do
    read_row "$line"
    [ -z "$flavour" ] || [ "$row_flavour" = "$flavour" ] || continue
    ("$function") >"$out/$row" 2>&1 &
    pids+=("$!") names+=("$row")
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      echo "${names[$i]}: failed (its output is above)" >>"$out/${names[$i]}"
      status=1
    fi
  done
  for name in "${names[@]}"; do
    echo "--- $name"
    cat "$out/$name"
  done
  rm -rf "$out"
  return "$status"
}
