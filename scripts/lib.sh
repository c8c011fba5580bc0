# Sourced by the stages and scripts: what each of them would otherwise write out again. The
# parallel jobs, the "libraries only, Release" configure, a copy of the sources, the Windows
# rows of windows/flavours.txt, and a failed command named in the script's last lines.
#
# Rule: a stage that needs a fact of a Windows flavour or architecture reads it from its row
# (read_row); it never names a flavour's toolchain, preset or records folder itself.
quorlongcnn_sources="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# A script that stops on a failed command says which one, as its last lines: the command, where it
# stands, and its exit status, from the innermost function out. Without it the last line of a
# failed stage is whatever its last command printed, which may not be about the failure at all.
set -o errtrace
trap 'quorlongcnn_failed $? "$BASH_COMMAND" "$LINENO" "${BASH_SOURCE[0]}"' ERR
quorlongcnn_failed() {
  echo "${0##*/}: failed (exit $1): $2, line $3 of ${4#"$quorlongcnn_sources"/}" >&2
}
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

# rows_to_run [ROW]: the entries of windows_rows that a stage run with ROW (or with none: every row)
# covers, into rows_to_run; an unknown ROW fails, naming the rows.
rows_to_run() {
  local entry names=()
  rows_to_run=()
  for entry in "${windows_rows[@]}"; do
    read_row "$entry"
    names+=("$row")
    [ -z "${1:-}" ] || [ "$row" = "$1" ] && rows_to_run+=("$entry")
  done
  if [ "${#rows_to_run[@]}" = 0 ]; then
    echo "no Windows row $1; the rows: ${names[*]}" >&2
    return 1
  fi
}

# first_of_flavour: whether the current row (read_row) is the first row of its flavour, the one
# that runs what a flavour checks once.
first_of_flavour() {
  local entry flavour="$row_flavour" current="$row" first=""
  for entry in "${windows_rows[@]}"; do
    read_row "$entry"
    if [ "$row_flavour" = "$flavour" ]; then
      first="$row"
      break
    fi
  done
  for entry in "${windows_rows[@]}"; do
    read_row "$entry"
    [ "$row" = "$current" ] && break
  done
  [ "$first" = "$current" ]
}
