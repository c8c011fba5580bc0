#!/usr/bin/env bash
# The pages a reader follows, README.md, CHANGELOG.md and docs/*.md: every relative link and
# anchor resolves, every shown file is the file itself, and every shown command is one that CI
# runs as written; and the changelog's top section is VERSION's, with nothing unreleased. Needs no
# build, so it runs before the first one.
set -euo pipefail
cd "$(dirname "$0")/../.."

# First the link, command and block checker itself, on a small tree with one fault of each kind.
trial="$(mktemp -d)"
trap 'rm -rf "$trial"' EXIT
mkdir -p "$trial/docs" "$trial/scripts/stages" "$trial/.ci"
echo 'bash scripts/test.sh' >"$trial/.ci/run"
echo 'for stage in scripts/stages/*.sh; do bash "$stage"; done' >"$trial/scripts/test.sh"
echo 'make all' >"$trial/scripts/stages/10-build.sh"
echo 'true' >"$trial/scripts/stages/20-undescribed.sh"
# A stage that runs a page's blocks for each Windows row, by the row's name on the page: the block
# of the one row (a preset with its page's name, read by scripts/lib.sh) is taken, the block of a
# name that is no row's is not.
cp scripts/lib.sh "$trial/scripts/"
printf '%s\n' '{"version": 6, "configurePresets": [{"name": "row-preset", "binaryDir": "b",' \
  '"cacheVariables": {"QUORLONGCNN_ROW": "w-x1", "QUORLONGCNN_PAGE": "row-one"}}]}' \
  >"$trial/CMakePresets.json"
printf '%s\n' 'source scripts/page-blocks.sh' 'page=docs/host.md' 'run_row_block build' \
  >"$trial/scripts/stages/30-host.sh"
printf '%s\n' '# Host' '<!-- begin row-one-build -->' '```sh' 'make row-one' '```' \
  '<!-- end row-one-build -->' '<!-- begin no-row-build -->' '```sh' 'make no-row' '```' \
  '<!-- end no-row-build -->' >"$trial/docs/host.md"
printf '# Contributing\n\n`10-build.sh` builds, `30-host.sh` runs the host page.\n' \
  >"$trial/docs/CONTRIBUTING.md"
printf '%s\n' '# Trial' '[fine](docs/CONTRIBUTING.md#contributing) [gone](docs/gone.md)' \
  '[no heading](docs/CONTRIBUTING.md#nowhere)' '```sh' 'make all  # run by a stage' \
  'bash scripts/stages/10-build.sh' 'make something-nothing-runs' '```' \
  '<!-- not run by CI: a fragment -->' '```cpp' 'int fine;' '```' '```cmake' 'project(x)' '```' \
  >"$trial/README.md"
if python3 scripts/check-docs.py "$trial" >"$trial/out" 2>"$trial/errors"; then
  echo "check-docs.py passed a tree with six faults" >&2
  exit 1
fi
for fault in 'docs/gone.md does not exist' 'no heading #nowhere' \
  '`make something-nothing-runs` is shown' 'stage 20-undescribed.sh is not described' \
  'README.md:13: a cmake block that CI neither builds nor compares' \
  "docs/host.md:8: no stage takes the block 'no-row-build'"; do
  grep -qF "$fault" "$trial/errors" || { echo "check-docs.py missed: $fault" >&2; exit 1; }
done
if [ "$(wc -l <"$trial/errors")" != 6 ]; then
  echo "check-docs.py found more than the six faults:" >&2
  cat "$trial/errors" >&2
  exit 1
fi

python3 scripts/check-docs.py
bash scripts/check-readme-example.sh
bash scripts/check-release-trial.sh
bash scripts/check-release.sh
