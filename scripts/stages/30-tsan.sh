#!/usr/bin/env bash
# The concurrency programs under ThreadSanitizer: many threads creating and closing instances
# against the one service, and concurrent first calls of RemoteUtil::GetRemoteInstance. Any
# report fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
bash scripts/build-preset.sh tsan
ctest --preset tsan -j "$jobs"
