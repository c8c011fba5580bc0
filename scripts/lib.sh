# Sourced by the stages and scripts: what each of them would otherwise write out again. The
# parallel jobs, the "libraries only, Release" configure, a copy of the sources, the Windows rows,
# which are the configure presets of CMakePresets.json that name a row (QUORLONGCNN_ROW), and a
# failed command named in the script's last lines.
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
# warnings as errors in CI (CI=true: our own builds, with the pinned toolchains), no tests, sample
# host or test kit. Later arguments override these, as on any cmake command line.
configure_libraries() {
  local sources="$1" build="$2" warnings_as_errors=OFF
  shift 2
  [ "${CI:-}" = true ] && warnings_as_errors=ON
  cmake -S "$sources" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_COMPILE_WARNING_AS_ERROR="$warnings_as_errors" -DQUORLONGCNN_BUILD_TESTS=OFF \
    -DQUORLONGCNN_BUILD_SAMPLE_HOST=OFF -DQUORLONGCNN_BUILD_TESTING_KIT=OFF "$@" >/dev/null
}

# copy_sources DEST: the repository's files (committed or not, ignored ones left out) into DEST.
copy_sources() {
  mkdir -p "$1"
  (cd "$quorlongcnn_sources" && git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf -) | tar -xf - -C "$1"
}

# The Windows rows: the names of the configure presets that CMake lists here and that name a row,
# in the presets' order. Each row's facts are its preset's cache variables, as CMake resolves them
# (cmake --preset NAME -N), kept in windows_row_facts: cmake/QuorLongCnnRow.cmake says what each
# one is.
list_windows_rows() {
  local preset facts
  windows_rows=()
  declare -gA windows_row_facts=()
  while read -r preset; do
    facts="$(cd "$quorlongcnn_sources" && cmake --preset "$preset" -N)"
    if grep -q '^  QUORLONGCNN_ROW=' <<<"$facts"; then
      windows_rows+=("$preset")
      windows_row_facts[$preset]="$facts"
    fi
  done < <(cd "$quorlongcnn_sources" && cmake --list-presets | sed -n 's/^  "\([^"]*\)".*/\1/p')
}
list_windows_rows

# read_row PRESET: sets, from one entry of windows_rows, row (its name, FLAVOUR-ARCH), row_flavour
# (mingw, msvc), row_arch (x86, x64), row_machine (the DLLs' machine as their PE header names it:
# I386, AMD64), row_preset, row_toolchain (relative to the sources), row_records (the records
# folder, relative to the sources), row_page (its name in docs/windows-host.md) and row_archive
# (the last part of its archive's name).
read_row() {
  local facts="${windows_row_facts[$1]}"
  # row_fact NAME: the value of one cache variable of the preset.
  row_fact() { sed -n "s/^  $1\(:[A-Z]*\)\?=\"\(.*\)\"\$/\2/p" <<<"$facts"; }
  row="$(row_fact QUORLONGCNN_ROW)" row_preset="$1"
  row_flavour="$(row_fact QUORLONGCNN_FLAVOUR)" row_arch="${row#*-}"
  row_machine="$(row_fact QUORLONGCNN_MACHINE)" row_records="$(row_fact QUORLONGCNN_RECORDS)"
  row_page="$(row_fact QUORLONGCNN_PAGE)" row_archive="$(row_fact QUORLONGCNN_PACKAGE_FLAVOUR)"
  row_toolchain="$(row_fact CMAKE_TOOLCHAIN_FILE)"
  row_toolchain="${row_toolchain#"$quorlongcnn_sources/"}"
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
