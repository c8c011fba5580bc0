#!/usr/bin/env bash
# throwaway-signing-key.sh FOLDER: a signing key made for one run and never kept: FOLDER/key.p12
# (PKCS#12, a self-signed code-signing certificate and its key, encrypted with a random password),
# FOLDER/certificate.pem (what osslsigncode verify trusts) and FOLDER/password (mode 600), for the
# signing checks. A release signs with the team's own key (docs/install.md).
set -euo pipefail
folder="$1"
mkdir -p "$folder"
chmod 700 "$folder"
(umask 077 && openssl rand -hex 16 >"$folder/password")
openssl req -x509 -newkey rsa:3072 -sha256 -days 2 -nodes -subj "/CN=QuorLongCnn throw-away signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$folder/key.pem" -out "$folder/certificate.pem" \
  2>/dev/null
openssl pkcs12 -export -inkey "$folder/key.pem" -in "$folder/certificate.pem" \
  -out "$folder/key.p12" -passout "file:$folder/password"
rm -f "$folder/key.pem"
