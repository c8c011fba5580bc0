# Sourced by the stages that build the host guide's smallest host (docs/host-guide.md) as a host
# team would: a project folder of one's own, built and run by a page's commands for one flavour,
# and the check that the program printed what the guide shows. Needs scripts/page-blocks.sh.
#
# Rule: host.cpp is examples/consumer/smallest_host.cpp unchanged, plus at most the block a page
# tells the reader to add; whatever else a flavour needs belongs in its page's commands.

# smallest_host_project FOLDER [PAGE BLOCK]: FOLDER gets the README's CMakeLists.txt, the host as
# host.cpp with the client header it includes, and PAGE's BLOCK added at the end of host.cpp.
smallest_host_project() {
  mkdir -p "$1"
  bash "$page_sources/scripts/readme-block.sh" find_package "$page_sources/README.md" \
    >"$1/CMakeLists.txt"
  cp "$page_sources/examples/consumer/smallest_host.cpp" "$1/host.cpp"
  cp "$page_sources/examples/consumer/counting_client.h" "$1/"
  if [ $# -gt 1 ]; then
    printf '\n' >>"$1/host.cpp"
    cat "$(page_block "$2" "$3")" >>"$1/host.cpp"
  fi
}

# smallest_host_ran LOG EXPECTED [quiet]: the program's own lines in LOG (a page block's output)
# are the lines of the file EXPECTED, line endings aside, and the instance's destruction message
# is in LOG too, or with `quiet` (the level raised) it is not.
smallest_host_ran() {
  local printed
  printed="$(grep -E '^(ok  |FAIL|host )' "$1" | tr -d '\r')"
  if ! diff -u --label docs/host-guide.md --label "$1" "$2" - <<<"$printed"; then
    echo "$1: the smallest host did not print what docs/host-guide.md shows (diff above)" >&2
    exit 1
  fi
  local logged=no
  grep -q 'CQuorLongCnnInstanceProxy destroy' "$1" && logged=yes
  if [ "$logged" != "$([ "${3:-}" = quiet ] && echo no || echo yes)" ]; then
    echo "$1: the destruction message was logged: $logged, against the level the program set" >&2
    exit 1
  fi
  echo "$1: the smallest host ran as docs/host-guide.md shows (destruction message: $logged)"
}
