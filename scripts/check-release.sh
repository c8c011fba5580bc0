#!/usr/bin/env bash
# check-release.sh [ROOT]: the changelog says what the version number says. CHANGELOG.md's first
# section is VERSION's, with its release date, "## MAJOR.MINOR.PATCH (YYYY-MM-DD)", and no
# heading says "Unreleased": a change lands with its entry under the coming version, and VERSION
# moves with it. The version macros of contracts/quorlongcnn_version.h say VERSION's number too.
# ROOT is the repository by default. Rule: it only reads.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
changelog="$root/CHANGELOG.md"
version="$(head -n 1 "$root/VERSION")"

fail() {
  echo "CHANGELOG.md: $*" >&2
  exit 1
}

if ! [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "VERSION: '$version' is not MAJOR.MINOR.PATCH" >&2
  exit 1
fi
unreleased="$(grep -n -i -E '^#+[[:space:]].*unreleased' "$changelog" || true)"
[ -z "$unreleased" ] ||
  fail "an \"Unreleased\" section, at line ${unreleased%%:*}: its entries belong under the coming" \
    "version"
top="$(grep -m 1 -E '^## ' "$changelog" || true)"
[ -n "$top" ] || fail "no release section"
[[ "$top" =~ ^##\ ([0-9]+\.[0-9]+\.[0-9]+)\ \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$ ]] ||
  fail "the top section '$top' is not '## MAJOR.MINOR.PATCH (YYYY-MM-DD)'"
released="${BASH_REMATCH[1]}" date="${BASH_REMATCH[2]}"
[ "$released" = "$version" ] || fail "the top section is $released, but VERSION is $version"
[ "$(date -u -d "$date" +%F 2>/dev/null)" = "$date" ] ||
  fail "the top section's date $date is no date"

# The header's four macros, each against its part of VERSION.
header="$root/contracts/quorlongcnn_version.h"
IFS=. read -r major minor patch <<<"$version"
for macro in "MAJOR $major" "MINOR $minor" "PATCH $patch" "STRING \"$version\""; do
  name="QUORLONGCNN_VERSION_${macro%% *}" expected="${macro#* }"
  defined="$(sed -n "s/^#define $name \(.*\)$/\1/p" "$header")"
  if [ "$defined" != "$expected" ]; then
    echo "contracts/quorlongcnn_version.h: $name is '${defined}', VERSION says $expected:" \
      "a release changes both" >&2
    exit 1
  fi
done
echo "contracts/quorlongcnn_version.h: its macros say $version"
echo "CHANGELOG.md: the top section is VERSION's, $version of $date, and nothing is unreleased"
