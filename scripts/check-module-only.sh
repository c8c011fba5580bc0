#!/usr/bin/env bash
# check-module-only.sh PREFIX WORK: a program that calls the module alone
# (examples/consumer/request_client.cpp as the README's `host.cpp`), built against the Linux
# install or unpacked archive at PREFIX through the README's find_package and pkg-config blocks
# as they stand, in the scratch folder WORK. The linker drops Base from such a program
# (--as-needed), so it starts only when the module finds Base beside itself: each program must not
# name libBase, and must run without LD_LIBRARY_PATH. Then the same program against a copy of
# PREFIX whose module has no run path must fail to start, for want of libBase.
set -euo pipefail
prefix="$(realpath "$1")"
work="$(realpath -m "$2")"
cd "$(dirname "$0")/.."
source scripts/page-blocks.sh
page_work="$work"
page_paths=("/opt/quorlongcnn=$prefix")
rm -rf "$page_work"
mkdir -p "$page_work"
unset LD_LIBRARY_PATH
major="$(head -n 1 VERSION | cut -d. -f1)"

fail() {
  echo "module-only program against $prefix: $*" >&2
  exit 1
}
# The check below proves something only for a program that leaves Base to the module.
names_no_base() {
  local needed
  needed="$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
  grep -qx "libquorlongcnn.so.$major" <<<"$needed" || fail "$1 does not need the module"
  if grep -q '^libBase\.' <<<"$needed"; then
    fail "$1 names libBase itself, so its start proves nothing of the module's run path"
  fi
}

mkdir -p "$page_work/find_package" "$page_work/pkg-config"
cp examples/consumer/request_client.cpp "$page_work/find_package/host.cpp"
cp examples/consumer/request_client.cpp "$page_work/pkg-config/host.cpp"
cp "$(page_block README.md find_package)" "$page_work/find_package/CMakeLists.txt"
run_page_block README.md find_package-build "$page_work/find_package"
names_no_base "$page_work/find_package/build/my_host"
run_page_block README.md pkg-config "$page_work/pkg-config"
names_no_base "$page_work/pkg-config/my_host"
for recipe in find_package-build pkg-config; do
  grep -qx 'request client passed' "$page_work/$recipe.log" || fail "$recipe: no pass line"
done

# The trial: without the module's run path the same recipe builds a program that cannot start.
bare="$page_work/no-run-path"
cp -a "$prefix" "$bare"
echo 'file(RPATH_REMOVE FILE "${LIBRARY}")' >"$page_work/remove-run-path.cmake"
cmake -DLIBRARY="$bare/lib/libquorlongcnn.so.$major" -P "$page_work/remove-run-path.cmake" >/dev/null
mkdir -p "$page_work/trial"
cp examples/consumer/request_client.cpp "$page_work/trial/host.cpp"
page_paths=("/opt/quorlongcnn=$bare")
trial="$(page_block README.md pkg-config)"
if (cd "$page_work/trial" && bash "$trial") >"$page_work/trial.log" 2>&1; then
  fail "the program started from a copy whose module has no run path; the check proves nothing"
fi
grep -q 'libBase.so.*cannot open shared object file' "$page_work/trial.log" ||
  { cat "$page_work/trial.log"; fail "without the module's run path it failed otherwise (above)"; }
echo "module-only program: built through find_package and pkg-config against $prefix, runs" \
  "without LD_LIBRARY_PATH; without the module's run path it cannot find libBase"
rm -rf "$page_work"
