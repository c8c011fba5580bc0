#!/usr/bin/env bash
# Fails when the client test shown in README.md is not, line for line, the consumer project's
# examples/consumer/client_test.cpp. The README's copy sits between two marker comments.
set -euo pipefail
cd "$(dirname "$0")/.."
begin='<!-- begin examples/consumer/client_test.cpp -->'
end='<!-- end examples/consumer/client_test.cpp -->'
shown="$(mktemp)"
trap 'rm -f "$shown"' EXIT
# The lines between the markers, without the code fence that opens and closes the block.
awk -v begin="$begin" -v end="$end" '
  $0 == begin { inside = 1; next }
  $0 == end { inside = 0 }
  inside' README.md | sed '1{/^```/d}; ${/^```$/d}' >"$shown"
if [ ! -s "$shown" ]; then
  echo "README.md: no client test between '$begin' and '$end'" >&2
  exit 1
fi
if ! diff -u examples/consumer/client_test.cpp "$shown"; then
  echo "README.md's client test differs from examples/consumer/client_test.cpp (diff above)" >&2
  exit 1
fi
