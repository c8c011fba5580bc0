#!/usr/bin/env bash
# Every test program of the plain build under valgrind's memcheck: any memory error, and any
# definitely or indirectly lost block, fails the program and the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
bash scripts/build-preset.sh default
suppressions="$PWD/tests/valgrind.supp"
cd build/default
rm -f Testing/Temporary/MemoryChecker.*.log
# ctest -T reads its dashboard settings from this file, and says so twice when there is none; the
# build has no dashboard, so it holds only the two folders, and the memory checker's settings come
# on the command line.
printf 'SourceDirectory: %s\nBuildDirectory: %s\n' "$(cd ../.. && pwd)" "$PWD" >DartConfiguration.tcl
# A program that replaces operator new (the allocation-failure test) keeps its own: memcheck still
# sees every block, through the malloc underneath. Tests that are scripts are followed into the
# programs they start (the sample host's runs), but not into the system's tools. The suppressions
# (tests/valgrind.supp) cover only what a test's own process leaves when it ends itself on purpose.
if ! ctest -T memcheck -j "$jobs" --output-on-failure \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite MemoryCheckSuppressionFile="$suppressions" \
  --overwrite MemoryCheckCommandOptions="--soname-synonyms=somalloc=nouserintercepts --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect --num-callers=30 --trace-children=yes --trace-children-skip=/usr/*,/bin/*"; then
  # The program's own output is above; memcheck's findings are in its logs.
  grep -L 'ERROR SUMMARY: 0 errors' Testing/Temporary/MemoryChecker.*.log | xargs -r cat
  exit 1
fi
