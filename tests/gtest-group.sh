#!/usr/bin/env bash
# Runs one group of a test program's tests (tests/TestGroups.cmake) and
# passes its output and status on, but exits with 77, which ctest counts as a
# skip (SKIP_RETURN_CODE), when the program succeeded with every test of the
# group skipped (no X display, a missing tool): a group of skips is not a
# pass. A group with a test that passed passes; a failure stays a failure.
#
# A group passes only when every test it ran reported its result: a test that
# ends the program early (exit(0) in the code under test, a stray _exit) leaves
# the tests after it unrun, and its exit status alone would say "passed". So
# the program must end its test run itself (GoogleTest removes its
# premature-exit file then), print its summary, report a result for every
# test it started, and, where the filter names its tests one by one, run as
# many tests as it names.
#
# Usage: gtest-group.sh PROGRAM [ARGUMENTS...]
set -u

# The number of tests a --gtest_filter names one by one (no pattern, no
# negative part), or nothing where it does not.
named_tests=""
for arg in "$@"; do
  case "$arg" in
  --gtest_filter=*)
    filter=${arg#--gtest_filter=}
    if [[ "$filter" != *[*?-]* && -n "$filter" ]]; then
      IFS=: read -r -a names <<<"$filter"
      named_tests=${#names[@]}
    fi
    ;;
  esac
done

premature_exit=$(mktemp -u "${TMPDIR:-/tmp}/gtest-group-premature.XXXXXXXX")
trap 'rm -f "$premature_exit"' EXIT
TEST_PREMATURE_EXIT_FILE="$premature_exit" "$@" 2>&1 | awk -v named="$named_tests" '
  { print; fflush() }
  # "[ RUN      ] Suite.Test", then one of "[       OK ] Suite.Test (N ms)",
  # "[  FAILED  ] Suite.Test (N ms)" (a parameterised test adds ", where
  # GetParam() = ...") or "[  SKIPPED ] Suite.Test (N ms)". A marker may
  # follow output the test left without a line end.
  function name_after(marker,    rest) {
    rest = substr($0, index($0, marker) + length(marker))
    sub(/[ ,].*/, "", rest)
    return rest
  }
  /\[ RUN      \] / { started[name_after("[ RUN      ] ")] = 1; runs++ }
  /\[       OK \] [^ ]+ \([0-9]+ ms\)$/ { reported[name_after("[       OK ] ")] = 1 }
  /\[  FAILED  \] [^ ]+.* \([0-9]+ ms\)$/ { reported[name_after("[  FAILED  ] ")] = 1 }
  /\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { reported[name_after("[  SKIPPED ] ")] = 1 }
  # The summary at the end: "[==========] 3 tests from 1 test suite ran.",
  # "[  PASSED  ] 0 tests." and "[  SKIPPED ] 2 tests, listed below:" (the
  # last of each counts).
  /^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran\./ { ran = $2 + 0; summary = 1 }
  /^\[  PASSED  \] [0-9]+ tests?\.$/ { passed = $4 + 0; skipped = 0 }
  /^\[  SKIPPED \] [0-9]+ tests?, listed below:$/ { skipped = $4 + 0 }
  END {
    if (!summary) {
      print "gtest-group: the program ended before its summary: the tests after the last one started did not run"
      exit 4
    }
    unreported = 0
    for (name in started) if (!(name in reported)) {
      print "gtest-group: " name " started but never reported its result"
      unreported++
    }
    if (unreported) exit 4
    if (ran != runs) {
      print "gtest-group: the summary counts " ran " tests, " runs " started"
      exit 4
    }
    if (named != "" && ran != named + 0) {
      print "gtest-group: the filter names " named " tests, " ran " ran"
      exit 4
    }
    exit (passed == 0 && skipped > 0) ? 3 : 0
  }
'
statuses=("${PIPESTATUS[@]}")
if [[ -e "$premature_exit" ]]; then
  echo "gtest-group: the program ended before its test run did (GoogleTest's premature-exit file is left)"
  exit 1
fi
if [[ ${statuses[1]} == 4 ]]; then
  [[ ${statuses[0]} != 0 ]] && exit "${statuses[0]}"
  exit 1
fi
if [[ ${statuses[0]} == 0 && ${statuses[1]} == 3 ]]; then
  exit 77
fi
exit "${statuses[0]}"
