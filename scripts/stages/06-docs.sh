#!/usr/bin/env bash
# The pages a reader follows, README.md and docs/*.md: every relative link and anchor resolves,
# every shown file is the file itself, and every shown command is one that CI runs as written.
# Needs no build, so it runs before the first one.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 scripts/check-docs.py
bash scripts/check-readme-example.sh
