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
# No build paths in the record, so it is the same on every machine and in every worktree.
abi_dump_options=(--no-corpus-path --no-comp-dir-path --short-locs --drop-undefined-syms)
