#!/usr/bin/env bash
# The README's first command, as a newcomer runs it: it must build and print a whole session. Then
# the other two ways of running it that docs/contract.md shows, as written there.
set -euo pipefail
cd "$(dirname "$0")/../.."
trace="$(bash scripts/run-sample-host.sh)"
grep -q '^host   -> module  proxy#1.Release()$' <<<"$trace"
echo "sample host: $(wc -l <<<"$trace") trace lines"
diagram="$(bash scripts/run-sample-host.sh --mermaid)"
grep -qx 'sequenceDiagram' <<<"$diagram"
part="$(bash scripts/run-sample-host.sh --scenario instance)"
grep -q 'proxy#1.Release()' <<<"$part"
if grep -q 'RegisterRequestCallback' <<<"$part"; then
  echo "sample host: --scenario instance printed the request path as well" >&2
  exit 1
fi
echo "sample host: the Mermaid diagram ($(wc -l <<<"$diagram") lines) and one scenario" \
  "($(wc -l <<<"$part") lines)"
