#!/usr/bin/env bash
# Runs one group of a test program's tests (tests/TestGroups.cmake) and
# passes its output and status on, but exits with 77, which ctest counts as a
# skip (SKIP_RETURN_CODE), when the program succeeded with every test of the
# group skipped (no X display, a missing tool): a group of skips is not a
# pass. A group with a test that passed passes; a failure stays a failure.
#
# Usage: gtest-group.sh PROGRAM [ARGUMENTS...]
set -u
"$@" 2>&1 | awk '
  { print; fflush() }
  # The summary at the end: "[  PASSED  ] 0 tests." and
  # "[  SKIPPED ] 2 tests, listed below:" (the last of each counts).
  /^\[  PASSED  \] [0-9]+ tests?\.$/ { passed = $4 + 0; skipped = 0; summary = 1 }
  /^\[  SKIPPED \] [0-9]+ tests?, listed below:$/ { skipped = $4 + 0 }
  END { exit (summary && passed == 0 && skipped > 0) ? 3 : 0 }
'
statuses=("${PIPESTATUS[@]}")
if [[ ${statuses[0]} == 0 && ${statuses[1]} == 3 ]]; then
  exit 77
fi
exit "${statuses[0]}"
