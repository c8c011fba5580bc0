#!/usr/bin/env bash
# check-signing.sh BUILD_DIR [--suite]: the package target of a configured and built Windows tree
# signs every DLL of its archive, here with a throw-away key (scripts/throwaway-signing-key.sh):
#   - the tree configured with QUORLONGCNN_SIGNING_KEY, its password in QUORLONGCNN_SIGNING_PASSWORD
#     only while `cmake --build BUILD_DIR --target package` runs;
#   - every DLL of the archive verifies against the key's certificate (osslsigncode verify); a copy
#     with one byte changed does not, nor does the DLL against another certificate;
#   - signing changed nothing else: each signed DLL is the unsigned archive's DLL with a signature
#     added (scripts/signed-as-unsigned.py), so its version resource and its export and import
#     tables are the unsigned one's;
#   - the password never reached osslsigncode's command line (osslsigncode is run through a
#     recorder of its arguments), its file was private (600, in a folder of mode 700) and is gone,
#     and no file of the build tree holds it;
#   - scripts/check-symbols.sh on the signed tree (with --suite: the suite runs on the archive's
#     stripped, signed DLLs).
# The tree is configured without the key again at the end, as it was.
set -euo pipefail
build="$(realpath "$1")"
suite="${2:-}"
cd "$(dirname "$0")/.."
work="$(mktemp -d)"
cleanup() {
  cmake "$build" -UQUORLONGCNN_SIGNING_KEY -UQUORLONGCNN_OSSLSIGNCODE >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
  echo "$*" >&2
  failed=1
}
key="$work/key"
bash scripts/throwaway-signing-key.sh "$key"
bash scripts/throwaway-signing-key.sh "$work/other-key"
password="$(cat "$key/password")"

# unpack FOLDER: the tree's one archive unpacked into FOLDER; prints its top folder.
unpack() {
  local archive
  archive="$(find "$build/archives" -maxdepth 1 -name 'quorlongcnn-*.zip' -not -name '*-symbols.zip')"
  mkdir -p "$1"
  (cd "$1" && cmake -E tar xf "$archive")
  echo "$1/$(basename "${archive%.zip}")"
}

rm -rf "$build/archives"
(cd "$build" && cpack >/dev/null)
unsigned="$(unpack "$work/unsigned")"

cat >"$work/osslsigncode" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$work/arguments"
previous=""
for argument in "\$@"; do
  if [ "\$previous" = -readpass ]; then
    stat -c '%a' "\$argument" "\$(dirname "\$argument")" >>"$work/modes"
    echo "\$argument" >>"$work/password-files"
  fi
  previous="\$argument"
done
exec "$(command -v osslsigncode)" "\$@"
EOF
chmod +x "$work/osslsigncode"
cmake "$build" -DQUORLONGCNN_SIGNING_KEY="$key/key.p12" \
  -DQUORLONGCNN_OSSLSIGNCODE="$work/osslsigncode" >/dev/null
mkdir "$work/tmp"
QUORLONGCNN_SIGNING_PASSWORD="$password" TMPDIR="$work/tmp" \
  cmake --build "$build" --target package >"$work/package.log" 2>&1 ||
  { cat "$work/package.log" >&2; echo "the package target failed" >&2; exit 1; }
signed="$(unpack "$work/signed")"

count=0
for dll in "$signed"/bin/*.dll; do
  name="$(basename "$dll")"
  count=$((count + 1))
  osslsigncode verify -CAfile "$key/certificate.pem" -in "$dll" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "$name: the signature does not verify"; }
  python3 scripts/signed-as-unsigned.py "$dll" "$unsigned/bin/$name" ||
    fail "$name: signing changed more than the signature"
  cp "$dll" "$work/changed.dll"
  middle=$(($(stat -c %s "$dll") / 2))
  printf '%02x' $((16#$(xxd -s "$middle" -l 1 -p "$dll") ^ 1)) | xxd -r -p |
    dd of="$work/changed.dll" bs=1 seek="$middle" conv=notrunc status=none
  ! osslsigncode verify -CAfile "$key/certificate.pem" -in "$work/changed.dll" >/dev/null 2>&1 ||
    fail "trial: $name with byte $middle changed verifies"
  ! osslsigncode verify -CAfile "$work/other-key/certificate.pem" -in "$dll" >/dev/null 2>&1 ||
    fail "trial: $name verifies against another certificate"
done
[ "$count" -gt 0 ] || fail "the archive holds no DLL"

# The password: never an argument, in a private file while it was needed, then gone.
[ -s "$work/arguments" ] || fail "osslsigncode never ran"
! grep -qF -- "$password" "$work/arguments" || fail "the password was on osslsigncode's command line"
[ "$(sort -u "$work/modes" 2>/dev/null)" = "$(printf '600\n700')" ] ||
  fail "the password file or its folder was readable by others: $(sort -u "$work/modes" | tr '\n' ' ')"
while read -r file; do
  [ ! -e "$file" ] || fail "the password file $file is left behind"
done <"$work/password-files"
[ -z "$(ls -A "$work/tmp")" ] || fail "the signing left files in TMPDIR: $(ls -A "$work/tmp")"
holding="$(grep -rlF -- "$password" "$build" "$work/package.log" || true)"
[ -z "$holding" ] || fail "files hold the password: $holding"
echo "$password" >"$build/CMakeFiles/password-trial"
grep -rqlF -- "$password" "$build" || fail "trial: the search of the build tree missed the password"
rm -f "$build/CMakeFiles/password-trial"

if [ "$failed" = 0 ]; then
  echo "$(basename "$signed"): $count DLLs signed (SHA-256), verified, and otherwise as unsigned;" \
    "a changed byte and another certificate fail; the password on no command line and in no file"
  QUORLONGCNN_SIGNING_PASSWORD="$password" TMPDIR="$work/tmp" \
    bash scripts/check-symbols.sh "$build" ${suite:+"$suite"} || failed=1
fi
exit "$failed"
