#!/usr/bin/env bash
# The suite built optimised as RelWithDebInfo (warnings are errors there too: the optimiser sees
# through inlined code and warns where a debug build does not), and run. The suite's Release build
# is made and run once, by the README's install chain in 72-readme-install.sh, where CI fails it
# on a compiler warning as scripts/build-preset.sh does here.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
# The preset's workflow: configure, build, and its tests.
bash scripts/build-preset.sh --workflow relwithdebinfo
# A user's RelWithDebInfo build keeps its debug information, in the build and in the install; its
# archive ships it apart.
bash scripts/check-symbols.sh build/relwithdebinfo
