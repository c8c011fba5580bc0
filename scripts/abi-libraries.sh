# Sourced by the binary-interface scripts: which libraries of the plain build have a recorded
# interface, and how it is recorded. Rule: the baseline and the check use these same settings, so
# a difference between them is always a change in the libraries, never in the recording.
abi_build_dir=build/default
abi_baseline_dir=abi
# Library in the build tree -> its recorded interface.
abi_libraries=(
  "proxy/libquorlongcnn.so:libquorlongcnn.abi"
  "host_base/libBase.so:libBase.abi"
)
# No build paths and no source locations in the record, and type ids derived from the types
# themselves: the record is the same on every machine and in every worktree, does not change when
# a line moves in a source file, and an intended change rewrites only what it changed.
abi_dump_options=(--no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash
  --drop-undefined-syms)

# abi_record LIBRARY RECORD: writes LIBRARY's interface to RECORD.
abi_record() {
  abidw "${abi_dump_options[@]}" --out-file "$2" "$1"
}
