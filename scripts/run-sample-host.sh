#!/usr/bin/env bash
# Builds the module and the sample host, then runs the sample host with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what building the module, its tests and the sample host needs; not the test tools.
bash scripts/install-deps.sh cmake ninja-build g++ libgtest-dev libgmock-dev googletest >&2
bash scripts/build-preset.sh default >/dev/null
exec build/default/sample_host/sample_host "$@"
