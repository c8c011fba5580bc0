#!/usr/bin/env bash
# 40-windows.sh [ROW]: every Windows row (the row presets of CMakePresets.json) in turn, or the one
# named: its preset cross-built (Debug), its whole suite with its records (the DLLs' tables and the
# layout table against abi/ROW/) run by ctest under Wine (in the presets' prefix), then what its
# flavour checks after the suite; and for the first row of each flavour, what the flavour checks
# once. Each row writes only build/PRESET and folders named after it, so that the stages' graph
# runs the rows side by side.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
source scripts/wine-session.sh

# after_tests_FLAVOUR: run for each row of the flavour, after its suite, in its Wine session.
# The mingw-w64 build has the sample host: its trace must be the Linux build's.
# Then the archive, signed with a throw-away key (scripts/check-signing.sh): its DLLs, their debug
# information split out and signed, run the suite again in the build's place. For both flavours the
# mitigations' checker is tried on the row's DLLs and on copies patched without each mitigation
# (scripts/check-hardening-trial.sh).
after_tests_mingw() {
  bash scripts/compare-sample-traces.sh "$row_preset"
  bash scripts/check-signing.sh "build/$row_preset" --suite
  bash scripts/check-hardening-trial.sh "build/$row_preset"
}
# The Visual C++ program databases: installed beside the DLLs, and archived apart; the archive's
# DLLs signed, and the checks run on them.
after_tests_msvc() {
  bash scripts/check-signing.sh "build/$row_preset" --suite
  bash scripts/check-hardening-trial.sh "build/$row_preset"
}

# once_FLAVOUR: run for the flavour's first row, after its suite.
# The shared libstdc++ (QUORLONGCNN_SHARED_LIBSTDCXX), for a host whose Base uses
# libstdc++-6.dll: both DLLs import it instead of carrying a copy, and the sample host built
# against them prints the same trace as the Linux build.
once_mingw() {
  local shared="$PWD/build/$row_preset-shared-libstdcxx" dll stream status=0
  local traces="build/$row_preset/sample-traces"
  configure_libraries . "$shared" -DCMAKE_TOOLCHAIN_FILE="$PWD/$row_toolchain" \
    -DCMAKE_BUILD_TYPE=Debug -DQUORLONGCNN_SHARED_LIBSTDCXX=ON -DQUORLONGCNN_BUILD_SAMPLE_HOST=ON \
    -DQUORLONGCNN_BUILD_DOCS=OFF
  cmake --build "$shared" >/dev/null
  for dll in proxy/quorlongcnn.dll host_base/Base.dll; do
    if ! objdump -p "$shared/$dll" | sed -n 's/^\tDLL Name: //p' | grep -qx 'libstdc++-6.dll'; then
      echo "$dll, built with the shared libstdc++, does not import libstdc++-6.dll" >&2
      exit 1
    fi
  done
  wine "$shared/sample_host/sample_host.exe" >"$traces/shared-libstdcxx.raw.out" \
    2>"$traces/shared-libstdcxx.raw.err" || status=$?
  for stream in out err; do
    sed 's/\r$//' "$traces/shared-libstdcxx.raw.$stream" >"$traces/shared-libstdcxx.$stream"
    diff -u --label "linux std$stream" --label "shared libstdc++ std$stream" \
      "$traces/linux.$stream" "$traces/shared-libstdcxx.$stream"
  done
  if [ "$status" != 0 ]; then
    echo "sample host with the shared libstdc++: exit status $status" >&2
    exit 1
  fi
  echo "shared libstdc++: both DLLs import libstdc++-6.dll, and the sample host's trace is Linux's"
}

# The Visual C++ flavour configured with the toolchain file alone, as a first try would: what the
# toolchain cannot build turns itself off and says so, and the rest builds. Then a runtime library
# chosen by whoever configures stands (here the debug DLL runtime, /MDd).
once_msvc() {
  local alone="$PWD/build/$row_preset-toolchain-only" chosen="$PWD/build/$row_preset-runtime-choice"
  local part name
  rm -rf "$alone" "$chosen"
  cmake -S . -B "$alone" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/$row_toolchain" >"$alone.log"
  for part in "the test kit" "the sample host"; do
    if ! grep -q "QuorLongCnn: $part is left out: " "$alone.log"; then
      echo "configured with the toolchain file alone, nothing says that $part is left out" >&2
      exit 1
    fi
  done
  cmake --build "$alone" >/dev/null
  grep "QuorLongCnn: " "$alone.log"
  # A build of no row's preset checks no records, and names its archive after its compiler's
  # target, which Visual C++ names as the row does.
  if grep -q ' records_' <<<"$(ctest --test-dir "$alone" -N)"; then
    echo "configured with the toolchain file alone, the build checks a row's records" >&2
    exit 1
  fi
  name="$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$alone/CPackConfig.cmake")"
  if [ "$name" != "quorlongcnn-$(head -n 1 VERSION)-$row_archive-debug" ]; then
    echo "configured with the toolchain file alone, the archive is named $name" >&2
    exit 1
  fi
  echo "the toolchain file alone: no records checked, archive $name"

  cmake -S . -B "$chosen" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/$row_toolchain" \
    -DCMAKE_MSVC_RUNTIME_LIBRARY=MultiThreadedDebugDLL >/dev/null
  if grep -q -- '-MD ' "$chosen/compile_commands.json" ||
    ! grep -q -- '-MDd ' "$chosen/compile_commands.json"; then
    echo "CMAKE_MSVC_RUNTIME_LIBRARY=MultiThreadedDebugDLL did not give /MDd everywhere" >&2
    exit 1
  fi
  echo "a user's CMAKE_MSVC_RUNTIME_LIBRARY stands: /MDd in every compilation"
}

start_wine_session
rows_to_run "${1:-}"
for entry in "${rows_to_run[@]}"; do
  read_row "$entry"
  echo "--- $row: preset $row_preset, its suite, then what its flavour checks"
  bash scripts/build-preset.sh "$row_preset"
  ctest --preset "$row_preset"
  if declare -F "after_tests_$row_flavour" >/dev/null; then
    "after_tests_$row_flavour"
  fi
  if first_of_flavour && declare -F "once_$row_flavour" >/dev/null; then
    "once_$row_flavour"
  fi
done
