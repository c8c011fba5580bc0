#!/usr/bin/env bash
# The README's install and use commands, run as they stand there (scripts/readme-block.sh takes
# them from between their marker comments), in a scratch folder: /opt/quorlongcnn becomes a prefix
# in it, and examples/consumer/host_and_client.cpp (with its relay_client.h) is the `host.cpp`
# they build. In order: the install chain (a Release build with our tests, the tests, the install)
# on a copy of the sources that does not compile, which must fail and install nothing; the same
# chain on a good copy in which the presets' folders exist already, as after the README's test
# command, installing the API reference as the README says; the archive; the installed package
# used through find_package (also by the host guide's smallest host), pkg-config and
# FetchContent; a program that calls the module alone, built through both recipes against the
# install moved to another prefix; and a plain FetchContent build in which a compiler warns about
# our sources (as a newer compiler would), which must still build.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/page-blocks.sh
source scripts/smallest-host.sh
page_work="$PWD/build/readme-install"
work="$page_work"
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
page_paths=("/opt/quorlongcnn=$prefix")
block() { page_block README.md "$1"; }
run_block() { run_page_block README.md "$2" "$1"; }
# A consumer project: the README's CMakeLists.txt (if any) and the program it builds.
consumer() {  # FOLDER [CMAKE_BLOCK]
  mkdir -p "$1"
  cp examples/consumer/host_and_client.cpp "$1/host.cpp"
  cp examples/consumer/relay_client.h "$1/"
  if [ $# -gt 1 ]; then cp "$(block "$2")" "$1/CMakeLists.txt"; fi
}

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

# The README's order: its test command has configured every preset first. The install's build
# folder is none of theirs, so the install is the plain build the README describes, with the API
# reference.
install_dir="$(sed -n 's|^cmake -S \. -B \([^ ]*\) .*|\1|p' "$(block install)")"
if python3 -c 'import json, sys; sys.exit(any(p.get("binaryDir", "").endswith("/" + sys.argv[1])
    for p in json.load(open("CMakePresets.json"))["configurePresets"]))' "$install_dir"; then
  echo "README install: its build folder $install_dir is no preset's"
else
  echo "README install: its build folder $install_dir is also a preset's" >&2
  exit 1
fi
copy_sources "$work/src"
(cd "$work/src" && cmake --preset release >/dev/null)
run_block "$work/src" install
grep -E 'tests passed' "$work/install.log"
# The chain's build is the suite's one Release build in CI (25-optimised.sh builds RelWithDebInfo):
# there a compiler warning fails it, as scripts/build-preset.sh makes it fail in the presets. The
# -Wpadded build below shows that the pattern finds the warnings of such a log.
compiler_warning='^[^ ]+:[0-9]+:[0-9]+: warning:'
if [ "${CI:-}" = true ] && grep -E "$compiler_warning" "$work/install.log"; then
  echo "README install: the Release build warns (above); CI takes a warning for an error" >&2
  exit 1
fi
for file in share/doc/quorlongcnn/html/index.html share/doc/quorlongcnn/LICENSE; do
  [ -f "$prefix/$file" ] || { echo "README install: no $file in the prefix" >&2; exit 1; }
done
run_block "$work/src" archive
ls "$work/src/$install_dir"/archives/quorlongcnn-*.tar.gz

consumer "$work/find_package" find_package
run_block "$work/find_package" find_package-build
# The host guide's smallest host, built and run by the same commands, prints what the guide shows.
smallest_host_project "$work/smallest-host"
run_block "$work/smallest-host" find_package-build
smallest_host_ran "$work/find_package-build.log" "$(page_block docs/host-guide.md smallest-host-output)"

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
# The install moved to another prefix after installing: a program that calls the module alone,
# built through both recipes against the moved tree, starts without LD_LIBRARY_PATH.
# Then it goes back, for its removal below.
mv "$prefix" "$work/moved-prefix"
bash scripts/check-module-only.sh "$work/moved-prefix" "$work/module-only"
mv "$work/moved-prefix" "$prefix"

# CONTRIBUTING's removal of the install, run in the source folder of the install: nothing of the
# prefix is left.
[ -f "$prefix/lib/cmake/QuorLongCnn/QuorLongCnnConfig.cmake" ]
run_page_block docs/CONTRIBUTING.md uninstall "$work/src"
if [ -e "$prefix" ]; then
  find "$prefix" >&2
  echo "CONTRIBUTING: removing the install left the above in its prefix" >&2
  exit 1
fi
echo "CONTRIBUTING: removing the install left nothing of its prefix"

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
warnings="$(grep -E "$compiler_warning" "$work/warned.log" | grep -c '^[^ ]*third_party/quorlongcnn/' ||
  true)"
if [ "$warnings" = 0 ]; then
  echo "README install: -Wpadded raised no warning in our sources; the check proves nothing" >&2
  exit 1
fi
"$work/add_subdirectory/warned/my_host" >/dev/null 2>&1
echo "README install, trial of a newer compiler's warnings: a plain build with -Wpadded, which" \
  "warns $warnings times about our sources, still built and ran"

# The README's prerequisites: without GoogleTest a default configure stops with a message that
# names the packages and the option that does without it, and with that option it configures (the
# kit's fakes without its GoogleTest layer).
without_options=(-DQUORLONGCNN_BUILD_TESTS=OFF)
if cmake -S . -B "$work/no-gtest" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work/no-gtest.log" 2>&1; then
  echo "README prerequisites: a configure without GoogleTest went through" >&2
  exit 1
fi
message="$(tr -s ' \n' '  ' <"$work/no-gtest.log")"
for expected in 'libgtest-dev libgmock-dev' "${without_options[*]}"; do
  grep -qF -- "$expected" <<<"$message" ||
    { cat "$work/no-gtest.log"; echo "README prerequisites: no '$expected' above" >&2; exit 1; }
done
grep -qF -- "\`${without_options[*]}\`" README.md
rm -rf "$work/no-gtest"
# With both off nothing looks for GoogleTest, and cmake would warn that the variable went unused.
cmake -S . -B "$work/no-gtest" -G Ninja --no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  "${without_options[@]}" >/dev/null
echo "README prerequisites: without GoogleTest the configure names what to install or switch off"
rm -rf "$work"
