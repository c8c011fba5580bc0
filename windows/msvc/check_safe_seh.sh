#!/usr/bin/env bash
# check_safe_seh.sh READOBJ IMAGE...
#
# Checks what 32-bit Windows enforces, and Wine does not, before it runs an exception handler
# that lies in an image: the image is not marked NO_SEH (Windows would refuse every handler in
# it, and a C++ exception unwinding through its frames would end the process), and its load
# configuration carries a security cookie and a non-empty table of safe exception handlers, each
# of them inside the image, as a Visual C++ link with /SAFESEH gives.
set -euo pipefail
readobj="$1"
shift
failed=0
for image in "$@"; do
  name="$(basename "$image")"
  headers="$("$readobj" --file-headers --coff-load-config "$image")"
  field() { sed -n "s/^ *$1: //p" <<<"$headers" | head -n 1; }
  if grep -q IMAGE_DLL_CHARACTERISTICS_NO_SEH <<<"$headers"; then
    echo "$name: marked IMAGE_DLL_CHARACTERISTICS_NO_SEH: Windows runs none of its handlers"
    failed=1
  fi
  if (($(field LoadConfigTableSize) < 0x48)); then
    echo "$name: no load configuration that reaches the exception-handler table"
    failed=1
    continue
  fi
  base=$(field ImageBase)
  end=$((base + $(field SizeOfImage)))
  cookie=$(field SecurityCookie)
  if ((cookie < base || cookie >= end)); then
    echo "$name: the load configuration's security cookie ($cookie) is not in the image"
    failed=1
  fi
  count=$(field SEHandlerCount)
  handlers=()
  mapfile -t handlers < <(sed -n '/^SEHTable \[/,/^\]/s/^ *\(0x[0-9A-Fa-f]*\)$/\1/p' <<<"$headers")
  if ((count == 0 || count != ${#handlers[@]})); then
    echo "$name: $count safe exception handlers recorded, ${#handlers[@]} listed"
    failed=1
  fi
  for handler in "${handlers[@]}"; do
    if ((handler < base || handler >= end)); then
      echo "$name: safe exception handler $handler lies outside the image"
      failed=1
    fi
  done
  echo "$name: load configuration with a security cookie and $count safe exception handlers"
done
exit "$failed"
