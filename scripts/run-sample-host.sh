#!/usr/bin/env bash
# Builds the module and the sample host, then runs the sample host with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
bash scripts/build-preset.sh default >/dev/null
exec build/default/sample_host/sample_host "$@"
