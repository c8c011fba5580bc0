#!/usr/bin/env bash
# The release archives, built with cpack and used as a host team would (scripts/check-archive.sh):
# the Linux .tar.gz, and the 32-bit and 64-bit Windows .zip files of the mingw-w64 flavour run
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/check-archive.sh

source scripts/wine-session.sh
mkdir -p build/archives
start_wine_session "$PWD/build/archives/wine-prefix"
bash scripts/check-archive.sh cmake/mingw-i686.cmake -DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++
bash scripts/check-archive.sh cmake/mingw-x86_64.cmake -DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++
