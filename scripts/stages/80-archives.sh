#!/usr/bin/env bash
# The Linux release archive, built with cpack from the Release build with the test kit that
# 70-consumer.sh installs (the same folder and configure: built there, found built here), and
# used as a host team would (scripts/check-archive.sh), its debug information split into the
# symbols archive and found there by gdb and a debuginfod server (scripts/check-symbols.sh). Each
# Windows row's archive is made and checked the same way once, where the Windows host recipe makes
# it (76-windows-host.sh). Then the mitigations' checker tried on Linux libraries built without
# each (check-hardening-trial.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
build="$PWD/build/release-libraries"
rm -rf "$build/archives"
configure_libraries . "$build" -DQUORLONGCNN_BUILD_TESTING_KIT=ON
cmake --build "$build" >/dev/null
(cd "$build" && cpack >/dev/null)
bash scripts/check-archive.sh "$build"
rm -rf "$build"
bash scripts/check-hardening-trial.sh
