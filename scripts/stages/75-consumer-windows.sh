#!/usr/bin/env bash
# The out-of-tree consumer again, cross-built for the 32-bit Windows target against the installed
# package and run under Wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/stages/70-consumer.sh "$PWD/cmake/mingw-i686.cmake"
