#!/usr/bin/env bash
# check-release-trial.sh: scripts/check-release.sh must reject a changelog with an "Unreleased"
# section (at the top, or bracketed below the top section), one whose top section is not
# VERSION's, one whose top section has no date and a version header whose macros are not
# VERSION's, each for its own reason, and pass the same scratch changelog without the fault.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
trial="$(mktemp -d)"
trap 'rm -rf "$trial"' EXIT

# scratch NAME TOP_SECTION [EXTRA_HEADING [BELOW_HEADING]]: a scratch tree at VERSION 2.3.4 whose
# changelog has EXTRA_HEADING first, if any, then TOP_SECTION, then BELOW_HEADING, if any, then an
# older release; its version header is the repository's with 2.3.4's numbers.
scratch() {
  mkdir -p "$trial/$1/contracts"
  echo 2.3.4 >"$trial/$1/VERSION"
  sed -e 's/^\(#define QUORLONGCNN_VERSION_MAJOR\) .*/\1 2/' \
    -e 's/^\(#define QUORLONGCNN_VERSION_MINOR\) .*/\1 3/' \
    -e 's/^\(#define QUORLONGCNN_VERSION_PATCH\) .*/\1 4/' \
    -e 's/^\(#define QUORLONGCNN_VERSION_STRING\) .*/\1 "2.3.4"/' \
    "$here/../contracts/quorlongcnn_version.h" >"$trial/$1/contracts/quorlongcnn_version.h"
  {
    printf '# Changelog\n\n'
    [ -z "${3:-}" ] || printf '%s\n\n- a change\n\n' "$3"
    printf '%s\n\n- a change\n\n' "$2"
    [ -z "${4:-}" ] || printf '%s\n\n- a change\n\n' "$4"
    printf '## 2.3.3 (2026-01-02)\n\n- a fix\n'
  } >"$trial/$1/CHANGELOG.md"
}
scratch good '## 2.3.4 (2026-03-04)'
bash "$here/check-release.sh" "$trial/good" >/dev/null ||
  { echo "check-release.sh rejected a changelog that is right" >&2; exit 1; }

# reject NAME MESSAGE: the check must fail the scratch tree NAME, saying MESSAGE.
source "$here/check-trial.sh"
reject() {
  expect_rejected "release check trial" "a changelog with $1" "$2" \
    bash "$here/check-release.sh" "$trial/$1"
}
scratch unreleased '## 2.3.4 (2026-03-04)' '## Unreleased'
reject unreleased 'an "Unreleased" section, at line 3'
# The bracketed form, below a valid top section: a check that reads only the top section, or only
# the plain word right after the hashes, passes it.
scratch unreleased-bracketed-below '## 2.3.4 (2026-03-04)' '' '## [Unreleased]'
reject unreleased-bracketed-below 'an "Unreleased" section, at line 7'
scratch other-version '## 2.4.0 (2026-03-04)'
reject other-version 'the top section is 2.4.0, but VERSION is 2.3.4'
scratch undated '## 2.3.4'
reject undated "the top section '## 2.3.4' is not"
scratch no-date '## 2.3.4 (2026-13-40)'
reject no-date 'date 2026-13-40 is no date'
# macro, its value in the scratch header, then the wrong value it is given
for fault in 'MINOR|3|4' 'STRING|"2.3.4"|"2.3.5"'; do
  IFS='|' read -r macro right wrong <<<"$fault"
  scratch "header-$macro" '## 2.3.4 (2026-03-04)'
  sed -i "s/^#define QUORLONGCNN_VERSION_$macro $right\$/#define QUORLONGCNN_VERSION_$macro $wrong/" \
    "$trial/header-$macro/contracts/quorlongcnn_version.h"
  reject "header-$macro" "QUORLONGCNN_VERSION_$macro is '$wrong'"
done
[ "$trial_status" = 0 ] &&
  echo "check-release.sh: rejects an Unreleased section, another version, a missing or wrong" \
    "date and a version header that is not VERSION's"
exit "$trial_status"
