#!/usr/bin/env bash
# Installs the project into a temporary prefix, then builds the out-of-tree consumer
# (examples/consumer) against that prefix alone and runs its tests; then the SONAMEs, the
# pkg-config files, the test kit's and the client guide's lines of the pages, an install made
# without GoogleTest with the kit's fakes consumed alone (and the check that the consumer reads no
# GoogleTest header, tried first on one that does), and the API reference (warnings are errors).
# The same install cross-built for Windows is 75-consumer-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
version="$(head -n 1 VERSION)"

# The Release build with the test kit is the one that 80-archives.sh packs: the same folder and the
# same configure, so whichever stage comes second finds it built.
build="$PWD/build/release-libraries"
configure_libraries . "$build" -DQUORLONGCNN_BUILD_TESTING_KIT=ON
cmake --build "$build"
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake -S examples/consumer -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer"
ctest --test-dir "$work/consumer" --output-on-failure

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
for module in quorlongcnn quorlongcnn-fakes quorlongcnn-testing; do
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
# page_cmake_project PROJECT BLOCK PREFIX FILE...: the CMake lines of docs/test-kit.md's block
# BLOCK as project PROJECT of its own, in $page_work/BLOCK with FILE... beside them, configured
# against the install in PREFIX and built in its build/.
page_cmake_project() {
  local project="$1" block="$2" install="$3" folder="$page_work/$2"
  shift 3
  mkdir -p "$folder"
  cp "$@" "$folder/"
  {
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(%s LANGUAGES CXX)\n' "$project"
    cat "$(page_block docs/test-kit.md "$block")"
  } >"$folder/CMakeLists.txt"
  cmake -S "$folder" -B "$folder/build" -G Ninja -DCMAKE_PREFIX_PATH="$install" >/dev/null
  cmake --build "$folder/build" >/dev/null
}
# The kit test's CMake lines of docs/test-kit.md, in a project of their own.
page_cmake_project kit_test kit-cmake "$prefix" examples/consumer/client_test.cpp \
  examples/consumer/relay_client.h
"$page_work/kit-cmake/build/client_test" --gtest_brief=1

# The kit's fakes alone, from an install made where the build finds no GoogleTest: its configure
# says the GoogleTest layer is left out, the install holds the fakes and nothing of that layer, and
# the page's check builds and runs against it through the page's CMake and pkg-config lines.
nogtest_build="$work/no-gtest-build"
nogtest_prefix="$work/no-gtest-prefix"
configure_libraries . "$nogtest_build" -DQUORLONGCNN_BUILD_TESTING_KIT=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
nogtest_configure="$(cmake "$nogtest_build")"
grep -qF "the test kit's GoogleTest layer (QuorLongCnn::testing: the mocks and FakeHostFixture) is left out" \
  <<<"$nogtest_configure" ||
  { echo "a build without GoogleTest does not say that the kit's GoogleTest layer is left out" >&2; exit 1; }
cmake --build "$nogtest_build"
cmake --install "$nogtest_build" --prefix "$nogtest_prefix" >/dev/null
for absent in include/testing_kit/mocks.h include/testing_kit/fake_host_fixture.h \
  lib/cmake/QuorLongCnn/QuorLongCnnTestingTargets.cmake lib/pkgconfig/quorlongcnn-testing.pc; do
  [ ! -e "$nogtest_prefix/$absent" ] ||
    { echo "the install without GoogleTest holds $absent" >&2; exit 1; }
done
page_paths=("/opt/quorlongcnn=$nogtest_prefix")
page_cmake_project fakes_check fakes-cmake "$nogtest_prefix" examples/consumer/fakes_check.cpp \
  examples/consumer/relay_client.h
"$page_work/fakes-cmake/build/fakes_check"
mkdir -p "$page_work/fakes-pc"
cp examples/consumer/fakes_check.cpp examples/consumer/relay_client.h "$page_work/fakes-pc/"
run_page_block docs/test-kit.md pkg-config-fakes "$page_work/fakes-pc"
grep -q 'fakes check: passed' "$page_work/pkg-config-fakes.log"
# What the compiler read for each object, as Ninja recorded it: no GoogleTest or GoogleMock header,
# although the machine has them. The check is tried first on the kit's client test, which must show
# them.
reads_gtest() {  # BUILD_FOLDER: the headers its objects read include GoogleTest's or GoogleMock's
  local deps
  deps="$(ninja -C "$1" -t deps)"
  grep -qE '/(gtest|gmock)/[^/]*\.h$' <<<"$deps"
}
reads_gtest "$page_work/kit-cmake/build" ||
  { echo "the header check did not find GoogleTest in the kit's client test" >&2; exit 1; }
if reads_gtest "$page_work/fakes-cmake/build"; then
  echo "the check written with the fakes alone reads a GoogleTest header:" >&2
  ninja -C "$page_work/fakes-cmake/build" -t deps | grep -E '/(gtest|gmock)/' >&2
  exit 1
fi
echo "docs/test-kit.md: the fakes alone, from an install without GoogleTest, through find_package" \
  "and pkg-config; no GoogleTest header read"
page_paths=("/opt/quorlongcnn=$prefix")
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
cmake --build "$build" --target docs
# Its main page links to the guides, which are pages of the reference itself.
html="$build/docs/html"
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
