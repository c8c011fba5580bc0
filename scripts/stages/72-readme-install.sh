#!/usr/bin/env bash
# The README's install and use commands, run as they stand there (scripts/readme-block.sh takes
# them from between their marker comments), in a scratch folder: /opt/quorlongcnn becomes a prefix
# in it, and examples/consumer/host_and_client.cpp (with its relay_client.h) is the `host.cpp`
# they build. In order: the install chain (a Release build with our tests, the tests, the install)
# on a copy of the sources that does not compile, which must fail and install nothing; the same
# chain on a good copy; the archive; the installed package used through find_package, pkg-config
# and FetchContent; and a plain FetchContent build in which a compiler warns about our sources (as
# a newer compiler would), which must still build.
set -euo pipefail
cd "$(dirname "$0")/../.."
work="$PWD/build/readme-install"
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
readme="$PWD/README.md"
extract="$PWD/scripts/readme-block.sh"
block() {  # NAME: the block, into $work/NAME.block, and its path
  bash "$extract" "$1" "$readme" | sed "s|/opt/quorlongcnn|$prefix|g" >"$work/$1.block"
  echo "$work/$1.block"
}
copy_sources() {
  mkdir -p "$1"
  git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C "$1"
}
# A consumer project: the README's CMakeLists.txt (if any) and the program it builds.
consumer() {  # FOLDER [CMAKE_BLOCK]
  mkdir -p "$1"
  cp examples/consumer/host_and_client.cpp "$1/host.cpp"
  cp examples/consumer/relay_client.h "$1/"
  if [ $# -gt 1 ]; then cp "$(block "$2")" "$1/CMakeLists.txt"; fi
}
# The shell blocks run without -e, as a reader's shell would: their own chains must stop them.
# Their output goes to NAME.log, shown when the block fails.
run_block() {  # FOLDER NAME
  local script
  script="$(block "$2")"
  if ! (cd "$1" && bash "$script") >"$work/$2.log" 2>&1; then
    cat "$work/$2.log"
    echo "README block '$2' failed (output above)" >&2
    exit 1
  fi
  echo "README block '$2': ran"
}
jobs="${QUORLONGCNN_JOBS:-$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CTEST_PARALLEL_LEVEL="$jobs"

# A failed build stops the chain before the install.
copy_sources "$work/broken"
echo '#error a build that fails' >>"$work/broken/host_base/host_base.cpp"
install_script="$(block install)"
if (cd "$work/broken" && bash "$install_script") >"$work/broken.log" 2>&1; then
  echo "README install: the chain went on after a failed build" >&2
  exit 1
fi
if [ -e "$prefix" ]; then
  echo "README install: a failed build installed into $prefix" >&2
  exit 1
fi
grep -q 'a build that fails' "$work/broken.log"
echo "README install: a failed build stops the chain, nothing installed"
rm -rf "$work/broken"

copy_sources "$work/src"
run_block "$work/src" install
grep -E 'tests passed' "$work/install.log"
run_block "$work/src" archive
ls "$work"/src/build/release/archives/quorlongcnn-*.tar.gz

consumer "$work/find_package" find_package
run_block "$work/find_package" find_package-build

consumer "$work/pkg-config"
run_block "$work/pkg-config" pkg-config
# What the README says beside it: without the run path, the program starts with LD_LIBRARY_PATH
# only (the scratch prefix is not one the loader searches).
read -r -a flags <<<"$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs quorlongcnn)"
c++ -std=c++17 -o "$work/pkg-config/no_run_path" "$work/pkg-config/host.cpp" "${flags[@]}"
if "$work/pkg-config/no_run_path" >/dev/null 2>&1; then
  echo "README pkg-config: a program without the run path started; the check proves nothing" >&2
  exit 1
fi
LD_LIBRARY_PATH="$prefix/lib" "$work/pkg-config/no_run_path" >/dev/null 2>&1
echo "README pkg-config: without the run path the program starts with LD_LIBRARY_PATH only"

consumer "$work/add_subdirectory" add_subdirectory
copy_sources "$work/add_subdirectory/third_party/quorlongcnn"
run_block "$work/add_subdirectory" add_subdirectory-build
# Inside another project our suite, sample host and kit stay off.
for option in TESTS SAMPLE_HOST TESTING_KIT DOCS; do
  grep -q "^QUORLONGCNN_BUILD_$option:BOOL=OFF$" "$work/add_subdirectory/build/CMakeCache.txt"
done

# A plain build in which the compiler warns about our own sources still builds. -Wpadded warns
# about every class that padding fills out, which our sources will always have.
cmake -S "$work/add_subdirectory" -B "$work/add_subdirectory/warned" -DCMAKE_CXX_FLAGS=-Wpadded \
  >/dev/null
cmake --build "$work/add_subdirectory/warned" >"$work/warned.log" 2>&1 ||
  { cat "$work/warned.log"; exit 1; }
warnings="$(grep -c 'third_party/quorlongcnn/.*warning:' "$work/warned.log" || true)"
if [ "$warnings" = 0 ]; then
  echo "README install: -Wpadded raised no warning in our sources; the check proves nothing" >&2
  exit 1
fi
"$work/add_subdirectory/warned/my_host" >/dev/null 2>&1
echo "README install: a plain build with $warnings warnings in our sources built and ran"
rm -rf "$work"
