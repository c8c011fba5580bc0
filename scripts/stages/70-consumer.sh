#!/usr/bin/env bash
# 70-consumer.sh [TOOLCHAIN_FILE]: installs the project into a temporary prefix, then builds the
# out-of-tree consumer (examples/consumer) against that prefix alone and runs its tests. Natively
# it also checks the SONAMEs, the pkg-config files, the API reference (warnings are errors) and
# that the README's client test is the consumer's file.
#
# With a toolchain file (or QUORLONGCNN_TOOLCHAIN), everything is cross-built and the consumer's
# tests run through the toolchain's emulator (Wine for the Windows target); GoogleTest is then
# built for the target from Debian's googletest sources into the same prefix.
set -euo pipefail
cd "$(dirname "$0")/../.."
toolchain="${1:-${QUORLONGCNN_TOOLCHAIN:-}}"
jobs="${QUORLONGCNN_JOBS:-$(nproc)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
version="$(head -n 1 VERSION)"

if [ -z "$toolchain" ]; then
  bash scripts/check-readme-example.sh
fi

cross=()
if [ -n "$toolchain" ]; then
  toolchain="$(realpath "$toolchain")"
  cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
  cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja "${cross[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$work/googletest" -j "$jobs" >/dev/null
  cmake --install "$work/googletest" >/dev/null
  # The toolchain searches only the target's files, and takes CMAKE_PREFIX_PATH for the target's:
  # GoogleTest and our package are found there, as a host's own build would find them.
  cross+=(-DCMAKE_PREFIX_PATH="$prefix")
fi

cmake -S . -B "$work/build" -G Ninja "${cross[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DQUORLONGCNN_WARNINGS_AS_ERRORS=ON -DQUORLONGCNN_BUILD_TESTS=OFF -DQUORLONGCNN_BUILD_SAMPLE_HOST=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/build" -j "$jobs"
cmake --install "$work/build" >/dev/null

cmake -S examples/consumer -B "$work/consumer" -G Ninja "${cross[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" -j "$jobs"

if [ -n "$toolchain" ]; then
  # The programs find our DLLs and the cross compiler's runtime DLLs through WINEPATH.
  compiler="$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' \
    "$work"/build/CMakeFiles/*/CMakeCXXCompiler.cmake)"
  runtime_dirs=("$prefix/bin")
  for dll in libstdc++-6.dll libgcc_s_dw2-1.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    found="$("$compiler" -print-file-name="$dll")"
    [ -f "$found" ] && runtime_dirs+=("$(dirname "$(realpath "$found")")")
  done
  WINEPATH="$(IFS=';'; echo "${runtime_dirs[*]}")"
  export WINEPATH WINEDEBUG=-all
fi
ctest --test-dir "$work/consumer" --output-on-failure -j "$jobs"

[ -n "$toolchain" ] && exit 0

# Versioned shared objects: the SONAME carries the major version from VERSION.
major="${version%%.*}"
for library in quorlongcnn Base; do
  soname="$(readelf -d "$prefix/lib/lib$library.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')"
  if [ "$soname" != "lib$library.so.$major" ]; then
    echo "lib$library.so: SONAME '$soname', expected lib$library.so.$major" >&2
    exit 1
  fi
done

# The pkg-config files: the version from VERSION, and both consumer programs build with them.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
for module in quorlongcnn quorlongcnn-testing; do
  if [ "$(pkg-config --modversion "$module")" != "$version" ]; then
    echo "$module.pc: version $(pkg-config --modversion "$module"), expected $version" >&2
    exit 1
  fi
done
read -r -a module_flags <<<"$(pkg-config --cflags --libs quorlongcnn)"
# The consumer's version check, tried on faults: a package number or string that is not the
# headers' must fail it (a number in the preprocessor, the string when it runs).
IFS=. read -r v_major v_minor v_patch <<<"$version"
version_check() {  # MAJOR MINOR PATCH STRING
  c++ -std=c++17 -o "$work/version_check" examples/consumer/version_check.cpp \
    "${module_flags[@]}" -Wl,-rpath,"$prefix/lib" -DQUORLONGCNN_PACKAGE_VERSION_MAJOR="$1" \
    -DQUORLONGCNN_PACKAGE_VERSION_MINOR="$2" -DQUORLONGCNN_PACKAGE_VERSION_PATCH="$3" \
    -DQUORLONGCNN_PACKAGE_VERSION_STRING="\"$4\"" 2>/dev/null && "$work/version_check" >/dev/null
}
version_check "$v_major" "$v_minor" "$v_patch" "$version" ||
  { echo "version_check.cpp fails against its own package's version" >&2; exit 1; }
for wrong in "$((v_major + 1)) $v_minor $v_patch $version" \
  "$v_major $((v_minor + 1)) $v_patch $version" "$v_major $v_minor $((v_patch + 1)) $version" \
  "$v_major $v_minor $v_patch $version.1"; do
  read -r -a numbers <<<"$wrong"
  if version_check "${numbers[@]}"; then
    echo "version_check.cpp passed against another package version: $wrong" >&2
    exit 1
  fi
done
c++ -std=c++17 -Wall -Wextra -Werror -o "$work/pc_host_and_client" \
  examples/consumer/host_and_client.cpp "${module_flags[@]}" -Wl,-rpath,"$prefix/lib"
"$work/pc_host_and_client" >/dev/null
# The kit test's pkg-config line of docs/test-kit.md, as it stands there.
source scripts/page-blocks.sh
page_work="$work/pages"
page_paths=("/opt/quorlongcnn=$prefix")
mkdir -p "$page_work/kit-test"
cp examples/consumer/client_test.cpp examples/consumer/relay_client.h "$page_work/kit-test/"
run_page_block docs/test-kit.md pkg-config-test "$page_work/kit-test"
grep -q 'PASSED' "$page_work/pkg-config-test.log"
# The kit test's CMake lines of docs/test-kit.md, in a project of their own.
mkdir -p "$page_work/kit-cmake"
cp examples/consumer/client_test.cpp examples/consumer/relay_client.h "$page_work/kit-cmake/"
{
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(kit_test LANGUAGES CXX)\n'
  cat "$(page_block docs/test-kit.md kit-cmake)"
} >"$page_work/kit-cmake/CMakeLists.txt"
cmake -S "$page_work/kit-cmake" -B "$page_work/kit-cmake/build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$page_work/kit-cmake/build" >/dev/null
"$page_work/kit-cmake/build/client_test" --gtest_brief=1
# The client guide's C++ lines: the request callback's signature overrides (with warnings as
# errors), and a client made outside the kit starts with the one reference of its RefPtr.
{
  printf '#include "contracts/quorlongcnn.h"\n#include "counting_client.h"\n'
  printf 'class Callback : public VBeLongCnnRequestCallback {\n public:\n'
  cat "$(page_block docs/client-guide.md on-be-requested)"
  printf '};\nbool Callback::OnBeRequested(LongCnnGuid, uint32_t, uint32_t, uint32_t) {\n'
  printf '  return true;\n}\nint main() {\n  RefPtr<Callback> callback(new Callback);\n'
  cat "$(page_block docs/client-guide.md create-client)"
  printf '  return client->HasOneRef() && callback->HasOneRef() ? 0 : 1;\n}\n'
} >"$page_work/client_guide.cpp"
c++ -std=c++17 -Wall -Wextra -Werror -Iexamples/consumer -o "$page_work/client_guide" \
  "$page_work/client_guide.cpp" "${module_flags[@]}" -Wl,-rpath,"$prefix/lib"
"$page_work/client_guide"
echo "docs/client-guide.md and docs/test-kit.md: their C++ and CMake lines built and run"

# The API reference over the installed headers; any warning fails the target.
cmake --build "$work/build" --target docs
# Its main page links to the guides, which are pages of the reference itself.
html="$work/build/docs/html"
mapfile -t guides < <(grep -o 'href="md_[A-Za-z_]*\.html"' "$html/index.html" | sort -u |
  sed 's/href="\(.*\)"/\1/')
for guide in md_docs_contract.html md_docs_host_guide.html md_docs_client_guide.html md_docs_test_kit.html; do
  printf '%s\n' "${guides[@]}" | grep -qx "$guide" ||
    { echo "API reference: the main page has no link to $guide" >&2; exit 1; }
done
for guide in "${guides[@]}"; do
  [ -f "$html/$guide" ] || { echo "API reference: the main page links to a missing $guide" >&2; exit 1; }
done
echo "package $version: installed, consumer built and run (CMake and pkg-config), docs built" \
  "with ${#guides[@]} guides linked from the main page"
