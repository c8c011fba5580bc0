#!/usr/bin/env bash
# Our C++ sources are formatted with the repository's .clang-format; a file that is not fails.
# Then the stage itself, tried on a scratch repository with one file that is not formatted.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -t sources < <(git ls-files '*.h' '*.cpp')
clang-format --dry-run --Werror "${sources[@]}"
echo "${#sources[@]} files formatted as .clang-format says"
bash scripts/format-check-trial.sh
