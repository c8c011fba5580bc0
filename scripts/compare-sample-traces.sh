#!/usr/bin/env bash
# Runs the sample host built for Linux and the one built for Windows (under Wine) and compares
# what they print, standard output and standard error each, and their exit status. The only
# difference allowed is the line ending; anything else is a difference of behaviour.
# Expects the Wine environment of scripts/stages/40-windows.sh. The Windows build is the one in
# build/$1 (mingw, the default, or mingw-x64).
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build="build/${1:-mingw}"

if [ ! -f sample_host/CMakeLists.txt ]; then
  echo "sample host: not in this tree, nothing to compare"
  exit 0
fi
bash scripts/build-preset.sh default >/dev/null
linux=build/default/sample_host/sample_host
windows="$windows_build/sample_host/sample_host.exe"
for program in "$linux" "$windows"; do
  if [ ! -f "$program" ]; then
    echo "sample host: $program was not built"
    exit 1
  fi
done

traces="$windows_build/sample-traces"
mkdir -p "$traces"
linux_status=0
"$linux" >"$traces/linux.out" 2>"$traces/linux.err" || linux_status=$?
windows_status=0
wine "$windows" >"$traces/windows.raw.out" 2>"$traces/windows.raw.err" || windows_status=$?
for stream in out err; do
  sed 's/\r$//' "$traces/windows.raw.$stream" >"$traces/windows.$stream"
done

same=1
for stream in out err; do
  if ! diff -u --label "linux std$stream" --label "windows std$stream" \
    "$traces/linux.$stream" "$traces/windows.$stream"; then
    same=0
  fi
done
if [ "$linux_status" != "$windows_status" ]; then
  echo "sample host: exit status $linux_status on Linux, $windows_status under Wine"
  same=0
fi
if [ "$same" = 0 ] || [ "$linux_status" != 0 ]; then
  echo "sample host: the traces differ or the run failed (outputs in $traces)"
  exit 1
fi
echo "sample host: identical traces on Linux and under Wine" \
  "($(wc -l <"$traces/linux.out") lines of output, $(wc -l <"$traces/linux.err") of errors)"
