#!/usr/bin/env bash
# Every test program that starts a thread (label "threads") under ThreadSanitizer: many threads
# creating and closing instances against the one service, concurrent first calls of
# RemoteUtil::GetRemoteInstance, and the per-thread lock count. Any report fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
# The preset's workflow: configure, build, and its tests.
bash scripts/build-preset.sh --workflow tsan
