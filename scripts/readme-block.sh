#!/usr/bin/env bash
# readme-block.sh NAME [FILE]: prints the code block that FILE (README.md by default) shows between
# the marker comments <!-- begin NAME --> and <!-- end NAME -->, without its code fence, so that CI
# runs exactly what a reader copies. Fails when FILE has no such block.
set -euo pipefail
name="$1"
file="${2:-$(dirname "$0")/../README.md}"
block="$(awk -v begin="<!-- begin $name -->" -v end="<!-- end $name -->" '
  $0 == begin { inside = 1; next }
  $0 == end { inside = 0 }
  inside' "$file" | sed '1{/^```/d}; ${/^```$/d}')"
if [ -z "$block" ]; then
  echo "$file: no block between '<!-- begin $name -->' and '<!-- end $name -->'" >&2
  exit 1
fi
printf '%s\n' "$block"
