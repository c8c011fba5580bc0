#!/usr/bin/env bash
# check_safe_seh_trial.sh READOBJ IMAGE
#
# The safe-handler check itself (check_safe_seh.sh), tried on images that Windows would refuse:
# copies of IMAGE with one fault each, written into the PE headers. The check must pass IMAGE
# itself, fail each copy, and name the fault in its message. Rule: IMAGE is never written.
set -euo pipefail
readobj="$1" image="$2"
check="$(dirname "$0")/check_safe_seh.sh"
trial="$(mktemp -d)"
trap 'rm -rf "$trial"' EXIT

# fault_copy FAULT COPY: IMAGE with FAULT written into it. The optional header follows the
# 4-byte signature and the 20-byte file header at the offset that 0x3C holds; its DLL
# characteristics are 70 bytes in, and the load configuration's directory entry (the 11th, of
# 8 bytes: address, size) starts 96 bytes in on 32 bits.
fault_copy() {
  python3 - "$image" "$2" "$1" <<'PYTHON'
import struct, sys
source, copy, fault = sys.argv[1:]
data = bytearray(open(source, "rb").read())
optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
if struct.unpack_from("<H", data, optional)[0] != 0x10B:
    sys.exit("not a 32-bit image")
if fault == "no-seh":
    at = optional + 70
    struct.pack_into("<H", data, at, struct.unpack_from("<H", data, at)[0] | 0x0400)
elif fault == "no-load-config":
    struct.pack_into("<II", data, optional + 96 + 10 * 8, 0, 0)
open(copy, "wb").write(data)
PYTHON
}

if ! bash "$check" "$readobj" "$image" >"$trial/out" 2>&1; then
  echo "safe-handler check trial: the check fails $(basename "$image") itself" >&2
  cat "$trial/out" >&2
  exit 1
fi
source "$(dirname "$0")/../../scripts/check-trial.sh"
# fault, then what the check must say of it
for row in "no-seh:marked IMAGE_DLL_CHARACTERISTICS_NO_SEH" \
  "no-load-config:no load configuration that reaches the exception-handler table"; do
  fault="${row%%:*}" message="${row#*:}"
  copy="$trial/$fault-$(basename "$image")"
  fault_copy "$fault" "$copy"
  expect_rejected "safe-handler check trial" "a copy with fault $fault" "$message" \
    bash "$check" "$readobj" "$copy"
done
exit "$trial_status"
