# Sourced by the stages and scripts: what each of them would otherwise write out again. The
# parallel jobs, the "libraries only, Release" configure, a copy of the sources, and the Windows
# rows, which are the configure presets of CMakePresets.json that name a row (QUORLONGCNN_ROW).
#
# Rule: a stage that needs a fact of a Windows flavour or architecture reads it from its row
# (read_row); it never names a flavour's toolchain, preset or records folder itself.
quorlongcnn_sources="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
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

# run_rows [--builds] FUNCTION [FLAVOUR]: FUNCTION once for every row (of FLAVOUR only, when
# given), with the row's read_row fields set, the rows side by side: configures, links and Wine
# programs' starts keep one core busy each, so overlapping rows fill the cores (measured on two
# cores: the host recipe took 84 s row after row, 48 s side by side). --builds: the rows are mostly
# compiling, and run at most half the jobs at once (one at a time on two cores), since more
# compilers than cores crowd each other out (four Windows suite builds side by side took 9% longer
# than one after the other). Each row's output is shown in row order once all have ended; a row
# that fails fails the call, after every row's output is shown.
run_rows() {
  local at_once="${#windows_rows[@]}"
  if [ "$1" = --builds ]; then
    at_once=$((jobs / 2 > 1 ? jobs / 2 : 1))
    shift
  fi
  local function="$1" flavour="${2:-}" line out name status=0 ended names=()
  local -A row_of=()
  out="$(mktemp -d)"
  # row_ended: waits for one running row to end, and notes it in its output if it failed.
  row_ended() {
    local row_status=0
    wait -n -p ended "${!row_of[@]}" || row_status=$?
    if [ "$row_status" != 0 ]; then
      echo "${row_of[$ended]}: failed (its output is above)" >>"$out/${row_of[$ended]}"
      status=1
    fi
    unset "row_of[$ended]"
  }
  for line in "${windows_rows[@]}"; do
    read_row "$line"
    [ -z "$flavour" ] || [ "$row_flavour" = "$flavour" ] || continue
    while [ "${#row_of[@]}" -ge "$at_once" ]; do row_ended; done
    ("$function") >"$out/$row" 2>&1 &
    row_of[$!]="$row"
    names+=("$row")
  done
  while [ "${#row_of[@]}" -gt 0 ]; do row_ended; done
  for name in "${names[@]}"; do
    echo "--- $name"
    cat "$out/$name"
  done
  rm -rf "$out"
  return "$status"
}
