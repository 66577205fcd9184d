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
# many tests as it names; a group that ran no test at all (a pattern that
# matches none) fails. A program that ends early, or aborts, is said with
# the test it was running. Where TARNELLO_SKIPPED_TESTS names a file, the
# names of the tests that skipped are added to it.
#
# The group has a time limit (--seconds, 900 by default): a program still
# running then is ended, with every process under it, and the group fails
# naming the test that was running. (ctest's own limit on an entry is a
# little longer: its kill would leave nothing to say which test hung.) The
# program's output is passed on, and read, once it has ended.
#
# Usage: gtest-group.sh [--seconds=N] PROGRAM [ARGUMENTS...]
set -u
source "${BASH_SOURCE[0]%/*}/../tools/background-jobs.sh"

seconds=900
if [[ "${1:-}" == --seconds=* ]]; then
  seconds=${1#--seconds=}
  shift
fi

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

work=$(mktemp -d "${TMPDIR:-/tmp}/gtest-group.XXXXXXXX")
premature_exit="$work/premature-exit"
program="" watchdog=""
# On a signal (the test command ended, ctest's own limit) the group ends the
# program and every process under it at once, not after the program's end.
# (A subshell just started runs these until it sets its own: only the
# script's shell acts on them.)
trap '[[ $BASHPID == $$ ]] && rm -rf "$work"' EXIT
end_group() {
  [[ -n "$watchdog" ]] && kill -KILL "$watchdog" 2>/dev/null
  background_end_trees_surely 5 "$program"
}
trap '[[ $BASHPID == $$ ]] || exit; end_group; exit 130' INT
trap '[[ $BASHPID == $$ ]] || exit; end_group; exit 143' TERM

# The program runs in the background, its output kept, and is waited for
# (a wait, unlike a command in the foreground, gives way to the signals
# above). The watchdog ends it, with every process under it, at the time
# limit.
TEST_PREMATURE_EXIT_FILE="$premature_exit" "$@" >"$work/log" 2>&1 &
program=$!
# It waits on a pipe nothing writes to, with no process of its own, and is
# ended with SIGKILL (a shell's read takes no other signal).
mkfifo "$work/timer"
(
  trap - EXIT INT TERM
  read -r -t "$seconds" <>"$work/timer"
  : >"$work/timed-out"
  background_end_trees_surely 5 "$program"
) &
watchdog=$!
wait "$program"
status=$?
if [[ -e "$work/timed-out" ]]; then
  wait "$watchdog"
else
  kill -KILL "$watchdog" 2>/dev/null
  wait "$watchdog" 2>/dev/null
fi
program="" watchdog=""
timed_out=0
[[ -e "$work/timed-out" ]] && timed_out=1

awk -v named="$named_tests" -v skipped_list="${TARNELLO_SKIPPED_TESTS:-}" -v timed_out="$timed_out" -v seconds="$seconds" '
  # "[ RUN      ] Suite.Test", then one of "[       OK ] Suite.Test (N ms)",
  # "[  FAILED  ] Suite.Test (N ms)" (a parameterised test adds ", where
  # GetParam() = ...") or "[  SKIPPED ] Suite.Test (N ms)". A marker may
  # follow output the test left without a line end.
  function name_after(marker,    rest) {
    rest = substr($0, index($0, marker) + length(marker))
    sub(/[ ,].*/, "", rest)
    return rest
  }
  { print }
  /\[ RUN      \] / { name = name_after("[ RUN      ] "); started[name] = 1; order[++runs] = name }
  /\[       OK \] [^ ]+ \([0-9]+ ms\)$/ { reported[name_after("[       OK ] ")] = 1 }
  /\[  FAILED  \] [^ ]+.* \([0-9]+ ms\)$/ { reported[name_after("[  FAILED  ] ")] = 1 }
  /\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { name = name_after("[  SKIPPED ] "); reported[name] = 1; skips[name] = 1 }
  # The summary at the end: "[==========] 3 tests from 1 test suite ran.",
  # "[  PASSED  ] 0 tests." and "[  SKIPPED ] 2 tests, listed below:" (the
  # last of each counts).
  /^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran\./ { ran = $2 + 0; summary = 1 }
  /^\[  PASSED  \] [0-9]+ tests?\.$/ { passed = $4 + 0; skipped = 0 }
  /^\[  SKIPPED \] [0-9]+ tests?, listed below:$/ { skipped = $4 + 0 }
  END {
    # (the test command counts every stage'"'"'s skipped tests in one list)
    if (skipped_list != "") for (name in skips) print name >>skipped_list
    # The tests that started and never reported, in the order they started.
    unreported = ""
    for (i = 1; i <= runs; i++) if (!(order[i] in reported) && !(order[i] in said)) {
      said[order[i]] = 1
      unreported = unreported (unreported == "" ? "" : ", ") order[i]
    }
    running = (unreported == "" ? "no test (none had started or all had reported)" : unreported)
    if (timed_out) {
      print "gtest-group: the group ran past its limit of " seconds " s and was ended; running: " running
      exit 4
    }
    if (!summary) {
      print "gtest-group: the program ended before its summary, running: " running "; the tests after it did not run"
      exit 4
    }
    if (unreported != "") {
      print "gtest-group: started but never reported its result: " unreported
      exit 4
    }
    # (a filter that matches nothing, a pattern whose tests were renamed)
    if (ran == 0) {
      print "gtest-group: the group ran no test"
      exit 4
    }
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
' "$work/log"
check=$?
[[ $timed_out == 1 ]] && exit 1
if [[ -e "$premature_exit" && $timed_out == 0 ]]; then
  echo "gtest-group: the program ended before its test run did (GoogleTest's premature-exit file is left)"
  [[ $status != 0 ]] && exit "$status"
  exit 1
fi
if [[ $check == 4 ]]; then
  [[ $status != 0 ]] && exit "$status"
  exit 1
fi
if [[ $status == 0 && $check == 3 ]]; then
  exit 77
fi
exit "$status"
