#!/usr/bin/env bash
# Rebuilds the sample host and writes its current diagrams into docs/contract.md, between the marker
# comments. The sample_host_diagrams test fails until the result is committed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
bash scripts/build-preset.sh default >/dev/null
cmake -DSAMPLE_HOST=build/default/sample_host/sample_host -DDOC=docs/contract.md -DMODE=update \
  -P sample_host/doc_diagrams.cmake
