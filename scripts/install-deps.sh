#!/usr/bin/env bash
# install-deps.sh [PACKAGE...]: installs the Debian packages that are missing, the ones named or
# else every one in scripts/packages.txt; does nothing when all are there. Needs root (or sudo)
# only when something has to be installed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
  wanted=("$@")
else
  mapfile -t wanted < <(grep -v -E '^\s*(#|$)' scripts/packages.txt)
fi
missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# Packages for the 32-bit Windows runtime need the i386 architecture.
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
  ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
# apt's own output (hundreds of lines of unpacking and set-up) goes to a log, shown only when apt
# fails; what it did is one line.
log="$(mktemp -d)/apt.log"
if ! { "${as_root[@]}" apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log"
  echo "install-deps.sh: apt-get could not install ${missing[*]} (its output above, also in $log)" >&2
  exit 1
fi
echo "install-deps.sh: $(grep -c '^Setting up ' "$log" || true) packages installed or upgraded for" \
  "${missing[*]} (apt's output: $log)"
