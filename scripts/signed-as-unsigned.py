#!/usr/bin/env python3
"""signed-as-unsigned.py SIGNED UNSIGNED: exit 0 when SIGNED is UNSIGNED with an Authenticode
signature added and nothing else changed: the same bytes but for the image checksum and the
security directory entry (which points at the signature), then zero padding to the signature's
8-byte alignment, then the signature, which runs to the end of the file. Anything else that differs
is printed."""
import struct
import sys


def offsets(image):
    header = struct.unpack_from("<I", image, 0x3C)[0]
    optional = header + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    return optional + 64, directories + 4 * 8


def main():
    signed = open(sys.argv[1], "rb").read()
    unsigned = open(sys.argv[2], "rb").read()
    checksum, security = offsets(unsigned)
    if offsets(signed) != (checksum, security):
        sys.exit("the headers lie elsewhere")
    table, size = struct.unpack_from("<II", signed, security)
    if struct.unpack_from("<II", unsigned, security) != (0, 0):
        sys.exit("the unsigned image already has a signature")
    if size == 0 or table < len(unsigned) or table - len(unsigned) >= 8 or table % 8:
        sys.exit(f"the signature at {table} ({size} bytes) does not follow the image")
    if table + size != len(signed):
        sys.exit("something follows the signature")
    if signed[len(unsigned):table].strip(b"\0"):
        sys.exit("the padding before the signature is not zeros")
    allowed = set(range(checksum, checksum + 4)) | set(range(security, security + 8))
    changed = [at for at in range(len(unsigned)) if signed[at] != unsigned[at] and at not in allowed]
    if changed:
        sys.exit(f"{len(changed)} bytes of the image changed, the first at {changed[0]}")


main()
