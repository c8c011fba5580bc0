#!/usr/bin/env bash
# Fails when a file shown in README.md or docs/*.md is not, line for line, the file itself. A
# shown file sits between '<!-- begin PATH -->' and '<!-- end PATH -->' (PATH from the root), in
# one code fence, and is taken out by scripts/readme-block.sh like every marked block. A marker
# name without a folder (`<!-- begin install -->`) is not a file but a block of commands that a
# stage takes out and runs, and is left to that stage. The pages must show at least the files
# listed in `expected`, so that a copy cannot silently disappear.
set -euo pipefail
cd "$(dirname "$0")/.."
expected=(
  "README.md examples/consumer/counting_client.h"
  "docs/client-guide.md examples/consumer/counting_client_test.cpp"
  "docs/host-guide.md examples/consumer/smallest_host.cpp"
  "docs/test-kit.md examples/consumer/client_test.cpp"
  "docs/test-kit.md examples/consumer/relay_client.h"
)
shown="$(mktemp)"
trap 'rm -f "$shown"' EXIT
status=0
checked=0

for entry in "${expected[@]}"; do
  page="${entry%% *}"
  file="${entry#* }"
  if ! grep -qxF "<!-- begin $file -->" "$page"; then
    echo "$page: does not show $file (no '<!-- begin $file -->')" >&2
    status=1
  fi
done

for page in README.md docs/*.md; do
  while IFS= read -r file; do
    if [ ! -f "$file" ]; then
      echo "$page: shows $file, which does not exist" >&2
      status=1
    elif ! bash scripts/readme-block.sh "$file" "$page" >"$shown"; then
      # readme-block.sh has said that nothing stands between the markers.
      status=1
    elif ! diff -u "$file" "$shown"; then
      echo "$page: its copy of $file differs from the file (diff above)" >&2
      status=1
    fi
    checked=$((checked + 1))
  done < <(sed -n 's/^<!-- begin \(.*\/.*\) -->$/\1/p' "$page")
done
[ "$status" = 0 ] && echo "$checked shown files are the files themselves"
exit "$status"
