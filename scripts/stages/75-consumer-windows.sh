#!/usr/bin/env bash
# 75-consumer-windows.sh [ROW]: the installed package with its test kit, cross-built for every
# Windows row whose flavour builds the kit (mingw-w64: the Visual C++ stand-in runtime has no
# GoogleTest; its archive's consumer is checked in 76-windows-host.sh): GoogleTest built for the target from Debian's googletest sources
# and our Release build installed into one temporary prefix, then the out-of-tree consumer
# (examples/consumer, with its client test) built against that prefix alone and its tests run
# under Wine; the row named only, when one is (the stages' graph runs the rows side by side).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
source scripts/wine-session.sh
start_wine_session
work="$(mktemp -d)"
trap 'stop_wine_session; rm -rf "$work"' EXIT

consume() {
  prefix="$work/$row/prefix"
  # The toolchain searches only the target's files, and takes CMAKE_PREFIX_PATH for the target's:
  # GoogleTest and our package are found there, as a host's own build would find them.
  cross=(-DCMAKE_TOOLCHAIN_FILE="$PWD/$row_toolchain" -DCMAKE_PREFIX_PATH="$prefix")
  # GoogleTest is the consumer's tool, not what is checked: built without optimisation, which
  # halves its build.
  cmake -S /usr/src/googletest -B "$work/$row/googletest" -G Ninja "${cross[@]}" \
    -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$work/$row/googletest" >/dev/null
  cmake --install "$work/$row/googletest" >/dev/null
  configure_libraries . "$work/$row/build" "${cross[@]}" -DQUORLONGCNN_BUILD_TESTING_KIT=ON \
    -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build "$work/$row/build" >/dev/null
  cmake --install "$work/$row/build" >/dev/null
  cmake -S examples/consumer -B "$work/$row/consumer" -G Ninja "${cross[@]}" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/$row/consumer" >/dev/null
  # The programs find our DLLs and the cross compiler's runtime DLLs through WINEPATH.
  compiler="$(compiler_of "$work/$row/build")"
  runtime_dirs=("$prefix/bin")
  for dll in libstdc++-6.dll libgcc_s_dw2-1.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    found="$("$compiler" -print-file-name="$dll")"
    [ -f "$found" ] && runtime_dirs+=("$(dirname "$(realpath "$found")")")
  done
  WINEPATH="$(IFS=';'; echo "${runtime_dirs[*]}")" \
    ctest --test-dir "$work/$row/consumer" --output-on-failure
  echo "$row: the installed package and its test kit, consumed under Wine"
}
rows_to_run "${1:-}"
for entry in "${rows_to_run[@]}"; do
  read_row "$entry"
  if [ "$row_flavour" = mingw ]; then
    consume
  elif [ -n "${1:-}" ]; then
    echo "$row: its flavour builds no test kit; its archive's consumer is checked in 76-windows-host.sh" >&2
    exit 1
  fi
done
