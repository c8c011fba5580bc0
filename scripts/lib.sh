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
