#!/usr/bin/env bash
# Our C++ sources are formatted with the repository's .clang-format; a file that is not fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -t sources < <(git ls-files '*.h' '*.cpp')
clang-format --dry-run --Werror "${sources[@]}"
echo "${#sources[@]} files formatted as .clang-format says"
