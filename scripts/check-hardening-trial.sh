#!/usr/bin/env bash
# check-hardening-trial.sh [WINDOWS_BUILD_TREE]: scripts/check-hardening.sh tried on binaries that
# each lack one mitigation, which it must report missing, and on binaries that have them all,
# which it must pass.
#   - Without an argument: small Linux libraries built with g++ (the toolchain of the Linux
#     archive), each without one flag, or a copy patched (the stack marked executable); the FORTIFY
#     rule also on a library that calls no checkable function, which it must pass unchecked; and
#     the switches found in a stripped library's debug file through --debug-dir; and our own
#     libraries configured with QUORLONGCNN_HARDENING=OFF.
#   - With a built Windows tree (a row's preset): the tree's DLLs must pass, and copies of its
#     module patched without one mitigation each must not (for Visual C++ also without /guard:cf,
#     CET compatibility, the load configuration, SafeSEH); for mingw-w64 a small DLL built with the
#     tree's compiler without the stack protector, and one with it, stripped, its switches found
#     through --debug-dir only.
# Each case names the rules that must be missing, and no other rule may be.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
check="$PWD/scripts/check-hardening.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# expect_missing CASE "RULE|RULE..." [CHECK_OPTION...] BINARY: the checker fails on BINARY, and
# the rules it reports missing are exactly those named ("" for none: the checker must pass).
expect_missing() {
  local case="$1" expected="$2" status=0 missing
  shift 2
  bash "$check" "$@" >"$work/out" 2>&1 || status=$?
  missing="$(sed -n 's/^  MISSING  \([^:]*\):.*/\1/p' "$work/out" | paste -sd '|' -)"
  if [ "$missing" != "$expected" ] || { [ -n "$expected" ] && [ "$status" = 0 ]; } ||
    { [ -z "$expected" ] && [ "$status" != 0 ]; }; then
    echo "trial $case: expected missing [$expected], the checker (status $status) said:"
    cat "$work/out"
    failed=1
  else
    echo "trial $case: missing [${expected:-nothing}], as expected"
  fi
}

# patch_pe FILE OPERATION: clears or sets one mitigation's mark in a copy of a DLL.
patch_pe() {
  python3 - "$1" "$2" <<'EOF'
import struct, sys
path, operation = sys.argv[1], sys.argv[2]
image = bytearray(open(path, "rb").read())
header = struct.unpack_from("<I", image, 0x3C)[0] + 4
optional = header + 20
sections = optional + struct.unpack_from("<H", image, header + 16)[0]
count = struct.unpack_from("<H", image, header + 2)[0]
wide = struct.unpack_from("<H", image, optional)[0] == 0x20B
directories = optional + (112 if wide else 96)
dll_characteristics = optional + 70

def directory(index):
    return directories + 8 * index

def file_offset(rva):
    for i in range(count):
        at = sections + 40 * i
        size, address, _, raw = struct.unpack_from("<IIII", image, at + 8)
        if address <= rva < address + max(size, 1):
            return raw + rva - address
    raise SystemExit(f"no section holds {rva:#x}")

def clear_characteristic(bit):
    flags = struct.unpack_from("<H", image, dll_characteristics)[0]
    struct.pack_into("<H", image, dll_characteristics, flags & ~bit)

if operation == "no-dynamic-base":
    clear_characteristic(0x0040)
elif operation == "no-nx-compat":
    clear_characteristic(0x0100)
elif operation == "no-high-entropy-va":
    clear_characteristic(0x0020)
elif operation == "no-guard-cf":
    clear_characteristic(0x4000)
elif operation == "no-seh":
    flags = struct.unpack_from("<H", image, dll_characteristics)[0]
    struct.pack_into("<H", image, dll_characteristics, flags | 0x0400)
elif operation == "no-relocations":
    struct.pack_into("<II", image, directory(5), 0, 0)
elif operation == "no-load-configuration":
    struct.pack_into("<II", image, directory(10), 0, 0)
elif operation == "writable-code":
    at = sections + 36
    flags = struct.unpack_from("<I", image, at)[0]
    assert flags & 0x20000000, "the first section is not code"
    struct.pack_into("<I", image, at, flags | 0x80000000)
elif operation == "no-cet-compat":
    rva, size = struct.unpack_from("<II", image, directory(6))
    entries = file_offset(rva)
    for at in range(entries, entries + size, 28):
        if struct.unpack_from("<I", image, at + 12)[0] == 20:  # extended DLL characteristics
            data = struct.unpack_from("<I", image, at + 24)[0]
            struct.pack_into("<I", image, data, struct.unpack_from("<I", image, data)[0] & ~1)
else:
    raise SystemExit(f"unknown operation {operation}")
open(path, "wb").write(image)
EOF
}

# A source under one of our folders, so that its compile unit counts as ours: a frame with a
# buffer (the stack protector's case), and a call that FORTIFY checks when it sees the size.
mkdir -p "$work/src/proxy"
cat >"$work/src/proxy/fixture.cpp" <<'EOF'
#include <cstdio>
#include <cstring>
extern "C" int fixture_format(char* out, std::size_t size, const char* word, std::FILE* stream) {
  char buffer[64];
  std::strncpy(buffer, word, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  std::fprintf(stream, "%s\n", buffer);
  return std::snprintf(out, size, "%s", buffer);
}
EOF
cat >"$work/src/proxy/plain.cpp" <<'EOF'
extern "C" int fixture_add(int a, int b) { return a + b; }
EOF

linux_cases() {
  local good=(-O2 -g1 -fPIC -shared -fstack-protector-strong -fstack-clash-protection
    -D_FORTIFY_SOURCE=2 -Wl,-z,relro,-z,now -Wl,-z,noexecstack)
  # build NAME SOURCE FLAG...: a library from SOURCE with FLAGs, in the fixture's folder.
  build() {
    local name="$1" source="$2"
    shift 2
    (cd "$work/src" && g++ "$@" -o "$work/$name.so" "proxy/$source")
  }
  build good fixture.cpp "${good[@]}"
  expect_missing "every mitigation" "" "$work/good.so"
  build norelro fixture.cpp "${good[@]}" -Wl,-z,norelro
  expect_missing "linked -z norelro" "RELRO" "$work/norelro.so"
  build lazy fixture.cpp "${good[@]}" -Wl,-z,lazy
  expect_missing "linked without -z now" "BIND_NOW (full RELRO)" "$work/lazy.so"
  cp "$work/good.so" "$work/execstack.so"
  python3 - "$work/execstack.so" <<'EOF'
import struct, sys
image = bytearray(open(sys.argv[1], "rb").read())
table, = struct.unpack_from("<Q", image, 0x20)
size, count = struct.unpack_from("<HH", image, 0x36)
for at in range(table, table + size * count, size):
    if struct.unpack_from("<I", image, at)[0] == 0x6474E551:  # PT_GNU_STACK
        struct.pack_into("<I", image, at + 4, 7)  # read, write and execute
open(sys.argv[1], "wb").write(image)
EOF
  expect_missing "stack patched executable" "non-executable stack" "$work/execstack.so"
  build noprotector fixture.cpp "${good[@]}" -fno-stack-protector
  expect_missing "compiled without -fstack-protector-strong" "stack protector" \
    "$work/noprotector.so"
  build noclash fixture.cpp "${good[@]}" -fno-stack-clash-protection
  expect_missing "compiled without -fstack-clash-protection" "stack clash protection" \
    "$work/noclash.so"
  build nofortify fixture.cpp "${good[@]}" -U_FORTIFY_SOURCE
  expect_missing "compiled without _FORTIFY_SOURCE" "FORTIFY_SOURCE" "$work/nofortify.so"
  build nothing-to-check plain.cpp "${good[@]}" -U_FORTIFY_SOURCE
  expect_missing "no checkable function, unchecked" "" "$work/nothing-to-check.so"
  build nodebug fixture.cpp "${good[@]}" -g0
  expect_missing "no debug information" "stack protector|stack clash protection" \
    "$work/nodebug.so"
  # Stripped as the archives strip, the debug file apart: found through --debug-dir only.
  mkdir -p "$work/stripped" "$work/symbols/lib"
  objcopy --only-keep-debug "$work/good.so" "$work/symbols/lib/good.so.debug"
  (cd "$work/symbols/lib" &&
    objcopy --strip-debug --add-gnu-debuglink=good.so.debug "$work/good.so" "$work/stripped/good.so")
  expect_missing "stripped, without its debug file" "stack protector|stack clash protection" \
    "$work/stripped/good.so"
  expect_missing "stripped, its debug file through --debug-dir" "" --debug-dir "$work/symbols" \
    "$work/stripped/good.so"
  # Our own libraries as a packager who sets their own flags builds them: none of ours is given
  # (the flags' debug information kept, so that the stack rules read switches, not their absence).
  configure_libraries . "$work/unhardened" -DQUORLONGCNN_HARDENING=OFF -DCMAKE_CXX_FLAGS=-g1 \
    -DQUORLONGCNN_BUILD_DOCS=OFF
  cmake --build "$work/unhardened" >/dev/null
  local unhardened="BIND_NOW (full RELRO)|stack protector|stack clash protection"
  expect_missing "the module, QUORLONGCNN_HARDENING=OFF" "$unhardened" \
    "$work/unhardened/proxy/libquorlongcnn.so"
  expect_missing "Base, QUORLONGCNN_HARDENING=OFF" "$unhardened|FORTIFY_SOURCE" \
    "$work/unhardened/host_base/libBase.so"
}

windows_cases() {
  local build="$1" facts visual_cpp=() wide=0 module
  facts="$(cat "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake)"
  grep -q 'CMAKE_CXX_COMPILER_FRONTEND_VARIANT "MSVC"' <<<"$facts" && visual_cpp=(--visual-cpp)
  grep -q 'CMAKE_CXX_SIZEOF_DATA_PTR "8"' <<<"$facts" && wide=1
  expect_missing "the built DLLs" "" "${visual_cpp[@]}" "$build/proxy/quorlongcnn.dll" \
    "$build/host_base/Base.dll"
  # patched OPERATION "RULE|RULE...": a copy of the module with OPERATION applied.
  patched() {
    module="$work/$1/quorlongcnn.dll"
    mkdir -p "$work/$1"
    cp "$build/proxy/quorlongcnn.dll" "$module"
    patch_pe "$module" "$1"
    expect_missing "$1" "$2" "${visual_cpp[@]}" "$module"
  }
  patched no-dynamic-base "ASLR (DYNAMIC_BASE)"
  patched no-relocations "ASLR (relocations kept)"
  patched no-nx-compat "DEP (NX_COMPAT)"
  [ "$wide" = 1 ] && patched no-high-entropy-va "high-entropy ASLR (HIGH_ENTROPY_VA)"
  patched writable-code "no writable and executable or shared section"
  if [ "${#visual_cpp[@]}" = 1 ]; then
    local cfg="Control Flow Guard (GUARD_CF, instrumented, with its function table)"
    local cookie="stack protector (/GS cookie in the load configuration)"
    local seh="SafeSEH (a table of safe exception handlers)"
    patched no-guard-cf "$cfg"
    patched no-cet-compat "CET shadow stack compatible"
    if [ "$wide" = 1 ]; then
      patched no-load-configuration "$cookie|$cfg"
    else
      patched no-load-configuration "$cookie|$cfg|$seh"
      patched no-seh "$seh"
    fi
    return
  fi
  # mingw-w64: the stack protector is read from the compiler's switches, in a DLL built here.
  local compiler
  compiler="$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' <<<"$facts" | head -n 1)"
  dll() {
    (cd "$work/src" && "$compiler" -O2 -g -shared -static-libgcc "$@" -o "$work/$name.dll" \
      proxy/fixture.cpp)
  }
  name=protected dll -fstack-protector-strong -Wl,-Bstatic,-lssp,-Bdynamic
  expect_missing "mingw-w64 DLL with the stack protector" "" "$work/protected.dll"
  # Stripped as the archives strip, the debug file apart: found through --debug-dir only.
  mkdir -p "$work/stripped" "$work/symbols/bin"
  objcopy --only-keep-debug "$work/protected.dll" "$work/symbols/bin/protected.dll.debug"
  (cd "$work/symbols/bin" && objcopy --strip-all --add-gnu-debuglink=protected.dll.debug \
    "$work/protected.dll" "$work/stripped/protected.dll")
  expect_missing "stripped mingw-w64 DLL, without its debug file" "stack protector" \
    "$work/stripped/protected.dll"
  expect_missing "stripped mingw-w64 DLL, its debug file through --debug-dir" "" \
    --debug-dir "$work/symbols" "$work/stripped/protected.dll"
  name=unprotected dll -fno-stack-protector
  expect_missing "mingw-w64 DLL without the stack protector" "stack protector" "$work/unprotected.dll"
}

if [ $# = 0 ]; then
  linux_cases
else
  windows_cases "$(realpath "$1")"
fi
if [ "$failed" != 0 ]; then
  echo "check-hardening-trial: the checker did not refuse what it must (above)" >&2
  exit 1
fi
