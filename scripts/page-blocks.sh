# Sourced by the stages that run a page's blocks as a reader would: the block is taken out of the
# page by scripts/readme-block.sh, the page's example paths are replaced by scratch folders, and
# the commands run in the folder the page says.
#
# Rule: nothing of a block is changed but the paths listed in page_paths; a block that needs
# more to run is a block that a reader cannot run either.
#
# Set before use: page_work (a scratch folder for the blocks and their logs) and page_paths, an
# array of "SHOWN=REAL" path pairs.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
page_sources="$quorlongcnn_sources"

# page_block PAGE NAME: writes the block to $page_work/NAME.block and prints that file's path.
page_block() {
  local out="$page_work/$2.block" pair
  bash "$page_sources/scripts/readme-block.sh" "$2" "$page_sources/$1" >"$out"
  for pair in "${page_paths[@]}"; do
    sed -i "s|${pair%%=*}|${pair#*=}|g" "$out"
  done
  echo "$out"
}

# run_page_block PAGE NAME FOLDER: runs a shell block in FOLDER without -e, as a reader's shell
# would (the block's own && chains must stop it), its output into $page_work/NAME.log, shown when
# the block fails.
run_page_block() {
  run_block_file "$1" "$(page_block "$1" "$2")" "$2" "$3"
}

# run_block_file PAGE SCRIPT NAME FOLDER: the same for a block already taken out into SCRIPT.
run_block_file() {
  if ! (cd "$4" && bash "$2") >"$page_work/$3.log" 2>&1; then
    cat "$page_work/$3.log"
    echo "$1: block '$3' failed (output above)" >&2
    exit 1
  fi
  echo "$1: block '$3' ran"
}
