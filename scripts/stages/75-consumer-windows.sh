#!/usr/bin/env bash
# The out-of-tree consumer again, cross-built for the 32-bit and the 64-bit Windows targets
# (mingw-w64) against the installed package and run under Wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/wine-session.sh
mkdir -p build/consumer-windows
start_wine_session "$PWD/build/consumer-windows/wine-prefix"
bash scripts/stages/70-consumer.sh "$PWD/cmake/mingw-i686.cmake"
bash scripts/stages/70-consumer.sh "$PWD/cmake/mingw-x86_64.cmake"
