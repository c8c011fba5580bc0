#!/usr/bin/env bash
# check-archive.sh BUILD_TREE [TOOLCHAIN_FILE [CONSUMER_CMAKE_ARGUMENT...]]: checks the release
# archive that cpack made in BUILD_TREE (natively, or for the toolchain's target), what it holds,
# unpacks it into a folder of its own, checks the mitigations of every library it ships
# (scripts/check-hardening.sh) and uses it as a host team would: the flavour's consumer
# found through find_package alone, built and run (under the toolchain's emulator, with the
# archive's DLLs beside the programs or on WINEPATH), and, for compilers that take its flags, a
# program built with the flags of the archive's pkg-config file and run.
#
# The consumer is examples/consumer, or for the Visual C++ flavour windows/msvc/consumer (its host
# program needs none of the C++ library's compiled streams, which the stand-in runtime lacks). The
# Windows archives hold no test kit (it would need a GoogleTest built by the same compiler); the
# consumer is then built without its client test. CONSUMER_CMAKE_ARGUMENTs go to the consumer's
# configure line (for mingw-w64: a static C++ runtime, so that the programs need no DLL that the
# archive does not hold).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
build="$(realpath "$1")"
toolchain="${2:-}"
consumer_arguments=("${@:3}")
version="$(head -n 1 VERSION)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cross=()
kit=ON
if [ -n "$toolchain" ]; then
  cross=(-DCMAKE_TOOLCHAIN_FILE="$(realpath "$toolchain")")
  kit=OFF
fi
mapfile -t archives < <(find "$build/archives" -maxdepth 1 -name "quorlongcnn-$version-*" \
  \( -name '*.tar.gz' -o -name '*.zip' \) -not -name '*-symbols.*')
if [ "${#archives[@]}" != 1 ]; then
  echo "cpack made ${#archives[@]} archives in $build/archives, expected one: ${archives[*]}" >&2
  exit 1
fi
archive="${archives[0]}"
name="$(basename "$archive")"
name="${name%.tar.gz}"
name="${name%.zip}"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
root="$work/unpacked/$name"
# What CMake found out about the target and the compiler.
cmake_facts="$(cat "$build"/CMakeFiles/*/CMakeSystem.cmake \
  "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake)"
fact() { sed -n "s/^set($1 \"\(.*\)\")\$/\1/p" <<<"$cmake_facts" | head -n 1; }
compiler="$(fact CMAKE_CXX_COMPILER)"
windows=0 msvc=0
[ "$(fact CMAKE_SYSTEM_NAME)" = Windows ] && windows=1
[ "$(fact CMAKE_CXX_COMPILER_FRONTEND_VARIANT)" = MSVC ] && msvc=1

fail() {
  echo "$name: $*" >&2
  exit 1
}
expect() {
  for file in "$@"; do
    [ -e "$root/$file" ] || fail "no $file"
  done
}
expect_none() {
  for file in "$@"; do
    [ ! -e "$root/$file" ] || fail "holds $file, which it must not"
  done
}
expect include/contracts/quorlongcnn.h include/host_base/base_controls.h \
  lib/cmake/QuorLongCnn/QuorLongCnnConfig.cmake lib/pkgconfig/quorlongcnn.pc \
  share/doc/quorlongcnn/LICENSE share/doc/quorlongcnn/html/index.html
if [ "$windows" = 1 ]; then
  expect bin/quorlongcnn.dll bin/Base.dll
  expect_none include/testing_kit lib/pkgconfig/quorlongcnn-testing.pc
  [ "$msvc" = 1 ] && expect lib/quorlongcnn.lib lib/Base.lib
  # Every DLL is built for the machine of the build's row (its preset's QUORLONGCNN_MACHINE), as
  # the PE header names it.
  machine="$(sed -n 's/^QUORLONGCNN_MACHINE:[A-Z]*=//p' "$build/CMakeCache.txt")"
  [ -n "$machine" ] || fail "its build names no machine (QUORLONGCNN_MACHINE): it is no row's"
  readobj="$(command -v llvm-readobj-19 || command -v llvm-readobj)"
  for dll in "$root"/bin/*.dll; do
    grep -q "^ *Machine: IMAGE_FILE_MACHINE_$machine " <<<"$("$readobj" --file-headers "$dll")" ||
      fail "$(basename "$dll") is not built for machine $machine"
  done
  # Every DLL that a DLL of the archive imports is in the archive, or is the system's own (for
  # the Visual C++ flavour also Microsoft's C++ support runtime, which the host ships).
  for dll in "$root"/bin/*.dll; do
    while read -r imported; do
      if ! grep -qixE 'kernel32\.dll|msvcrt\.dll|advapi32\.dll|ntdll\.dll|ucrtbase\.dll|api-ms-win-.*\.dll' \
        <<<"$imported" && [ ! -e "$root/bin/$imported" ] &&
        ! { [ "$msvc" = 1 ] && grep -qix 'vcruntime140\.dll' <<<"$imported"; }; then
        fail "$(basename "$dll") imports $imported, which the archive does not hold"
      fi
    done < <(objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p')
  done
else
  major="${version%%.*}"
  expect "lib/libquorlongcnn.so.$major" "lib/libBase.so.$major" lib/libquorlongcnn_fakes.a \
    include/testing_kit/fake_host.h include/testing_kit/mocks.h lib/pkgconfig/quorlongcnn-fakes.pc \
    lib/pkgconfig/quorlongcnn-testing.pc
fi

# Its debug information, shipped apart (a symbols archive beside it, where the build made any).
bash scripts/check-symbols.sh "$build"

# The mitigations of our libraries (the runtime DLLs beside them are the toolchain's), the
# compiler's switches read from the symbols archive.
mkdir "$work/symbols"
for symbols in "$build/archives/$name"-symbols.*; do
  [ ! -e "$symbols" ] || (cd "$work/symbols" && cmake -E tar xf "$symbols")
done
bash scripts/check-hardening.sh --debug-dir "$work/symbols" $([ "$msvc" = 0 ] || echo --visual-cpp) \
  $(find "$root" -type f \( -name quorlongcnn.dll -o -name Base.dll -o -name 'lib*.so.*' \) | sort)

# find_package, through CMAKE_PREFIX_PATH alone (the cross toolchains take it for the target's).
if [ "$msvc" = 1 ]; then
  cmake -S windows/msvc/consumer -B "$work/consumer" -G Ninja "${cross[@]}" \
    -DCMAKE_PREFIX_PATH="$root" -DCMAKE_BUILD_TYPE=Release "${consumer_arguments[@]}" >/dev/null
  cmake --build "$work/consumer" >/dev/null
  WINEPATH="$root/bin" ctest --test-dir "$work/consumer" --output-on-failure
  echo "$name: unpacked, consumed through find_package"
  exit 0
fi
cmake -S examples/consumer -B "$work/consumer" -G Ninja "${cross[@]}" -DCMAKE_PREFIX_PATH="$root" \
  -DCMAKE_BUILD_TYPE=Release -DQUORLONGCNN_CONSUMER_WITH_KIT="$kit" \
  "${consumer_arguments[@]}" >/dev/null
cmake --build "$work/consumer" >/dev/null
[ "$windows" = 1 ] && cp "$root"/bin/*.dll "$work/consumer/"
ctest --test-dir "$work/consumer" --output-on-failure

# pkg-config, with the compiler the archive was built with.
read -r -a flags <<<"$(PKG_CONFIG_LIBDIR="$root/lib/pkgconfig" pkg-config --cflags --libs quorlongcnn)"
mkdir "$work/pkg-config"
if [ "$windows" = 1 ]; then
  "$compiler" -std=c++17 -Wall -Wextra -Werror -o "$work/pkg-config/host_and_client.exe" \
    examples/consumer/host_and_client.cpp "${flags[@]}" -static-libstdc++
  cp "$root"/bin/*.dll "$work/pkg-config/"
  wine "$work/pkg-config/host_and_client.exe" >/dev/null
else
  "$compiler" -std=c++17 -Wall -Wextra -Werror -o "$work/pkg-config/host_and_client" \
    examples/consumer/host_and_client.cpp "${flags[@]}" -Wl,-rpath,"$root/lib"
  "$work/pkg-config/host_and_client" >/dev/null
  bash scripts/check-module-only.sh "$root" "$work/module-only"
fi
echo "$name: unpacked, consumed through find_package and pkg-config"
