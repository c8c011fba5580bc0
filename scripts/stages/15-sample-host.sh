#!/usr/bin/env bash
# The README's first command, as a newcomer runs it: it must build and print a whole session.
set -euo pipefail
cd "$(dirname "$0")/../.."
trace="$(bash scripts/run-sample-host.sh)"
grep -q '^host   -> module  proxy#1.Release()$' <<<"$trace"
echo "sample host: $(wc -l <<<"$trace") trace lines"
