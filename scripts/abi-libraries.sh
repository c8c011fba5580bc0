# Sourced by the binary-interface scripts: which libraries of the plain build have a recorded
# interface, and how it is recorded. Rule: the baseline and the check use these same settings, so
# a difference between them is always a change in the libraries, never in the recording.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
abi_build_dir=build/default
abi_baseline_dir=abi/linux-x64
# Library in the build tree -> its recorded interface.
abi_libraries=(
  "proxy/libquorlongcnn.so:libquorlongcnn.abi"
  "host_base/libBase.so:libBase.abi"
)
# No build paths and no source locations in the record, and type ids derived from the types
# themselves: the record is the same on every machine and in every worktree, does not change when
# a line moves in a source file, and an intended change rewrites only what it changed. Only what
# the libraries export, and only the types of the installed headers, are recorded
# (--exported-interfaces-only, and --drop-private-types with the headers of an install): the
# module's own classes are not the interface, and a change inside them leaves the record as it is.
abi_dump_options=(--no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash
  --drop-undefined-syms --exported-interfaces-only --drop-private-types)

# abi_install_headers PREFIX: the plain build installed into PREFIX, whose include/ holds the
# headers a host builds against, and nothing of the module's own.
abi_install_headers() {
  cmake --install "$abi_build_dir" --prefix "$1" >/dev/null
}

# abi_record LIBRARY RECORD HEADERS: writes LIBRARY's interface, as the headers under HEADERS
# declare it, to RECORD.
abi_record() {
  abidw "${abi_dump_options[@]}" --headers-dir "$3" --out-file "$2" "$1"
}
