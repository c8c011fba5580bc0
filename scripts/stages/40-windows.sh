#!/usr/bin/env bash
# The 32-bit Windows DLLs: cross-built with mingw-w64, the whole suite and the DLLs' table checks
# run by ctest under Wine, then the sample host's trace compared with the Linux build's, and the
# suite once more on the archive's DLLs, stripped of their debug information (kept apart).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-preset.sh mingw

# One wineserver for the whole stage, in a prefix inside the build tree; the same settings as the
# mingw test preset, so ctest's Wine processes talk to this server.
source scripts/wine-session.sh
start_wine_session "$PWD/build/mingw/wine-prefix"

ctest --preset mingw -j "${QUORLONGCNN_JOBS:-$(nproc)}"
bash scripts/compare-sample-traces.sh
# The archive's DLLs, their debug information split out, run the suite again in the build's place.
bash scripts/check-symbols.sh build/mingw --suite

# The shared libstdc++ (QUORLONGCNN_SHARED_LIBSTDCXX), for a host whose Base uses
# libstdc++-6.dll: both DLLs import it instead of carrying a copy, and the sample host built
# against them prints the same trace as the Linux build.
shared="$PWD/build/mingw-shared-libstdcxx"
cmake -S . -B "$shared" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Debug -DQUORLONGCNN_SHARED_LIBSTDCXX=ON -DQUORLONGCNN_WARNINGS_AS_ERRORS=ON \
  -DQUORLONGCNN_BUILD_TESTS=OFF -DQUORLONGCNN_BUILD_TESTING_KIT=OFF -DQUORLONGCNN_BUILD_DOCS=OFF \
  >/dev/null
cmake --build "$shared" -j "${QUORLONGCNN_JOBS:-$(nproc)}" >/dev/null
for dll in proxy/quorlongcnn.dll host_base/Base.dll; do
  imports="$(i686-w64-mingw32-objdump -p "$shared/$dll" | sed -n 's/^\tDLL Name: //p')"
  if ! grep -qx 'libstdc++-6.dll' <<<"$imports"; then
    echo "$dll, built with the shared libstdc++, does not import libstdc++-6.dll" >&2
    exit 1
  fi
done
traces=build/mingw/sample-traces
status=0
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
