#!/usr/bin/env bash
# The test command's own scripts, checked with a probe test program:
# - tests/gtest-group.sh passes a group only when every test it ran reported
#   its result and the program ended its run itself;
# - tools/background-jobs.sh ends a background job only while it is still
#   the script's own, never a process that took the number of one that ended.
# Usage: test-command-test.sh PROBE_PROGRAM
set -u
probe=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
# alive PID: the process runs (a process that ended and waits to be reaped
# does not).
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ "$state" != Z* ]]
}
check() { # what expected actual
  if [[ "$2" == "$3" ]]; then
    echo "ok: $1 (exit $3)"
  else
    echo "FAILED: $1: exit $3, expected $2"
    failures=$((failures + 1))
  fi
}

all=GroupProbe.First:GroupProbe.Second:GroupProbe.Third
# mode | filter | the group's exit status
cases=(
  "pass|$all|0"
  "pass|GroupProbe.*|0"
  "print|$all|0"
  "fail|$all|1"
  "skip|$all|77"
  "exit|$all|1"
  "exit|GroupProbe.*|1"
  "exit-after-tests|$all|1"
  "pass|GroupProbe.First:GroupProbe.Renamed|1"
)
for row in "${cases[@]}"; do
  IFS='|' read -r mode filter expected <<<"$row"
  TARNELLO_GROUP_PROBE=$mode bash "$root/tests/gtest-group.sh" "$probe" "--gtest_filter=$filter" >"${TMPDIR:-/tmp}/probe.$$.log" 2>&1
  status=$?
  check "a group in mode $mode, filter $filter" "$expected" "$status"
  [[ "$status" == "$expected" ]] || cat "${TMPDIR:-/tmp}/probe.$$.log"
done
rm -f "${TMPDIR:-/tmp}/probe.$$.log"

# A background job that ended long ago, and another process that has since
# been given its number: the exit trap leaves that process alone. The number
# is handed on by setting the kernel's last process id (root only).
source "$root/tools/background-jobs.sh"
last_pid=/proc/sys/kernel/ns_last_pid
if [[ -w "$last_pid" ]] && echo "$(cat "$last_pid")" >"$last_pid" 2>/dev/null; then
  stranger=
  for _ in $(seq 50); do
    sleep 0.01 &
    job=$!
    wait "$job"
    # The stranger is a grandchild: a subshell (number job-1) starts it
    # (number job) and leaves, so it is nobody's job here.
    echo $((job - 2)) >"$last_pid"
    stranger=$(sleep 60 >/dev/null 2>&1 </dev/null & echo $!)
    [[ "$stranger" == "$job" ]] && break
    kill "$stranger" 2>/dev/null
    stranger=
  done
  if [[ -z "$stranger" ]]; then
    echo "FAILED: could not give an ended job's number to another process"
    failures=$((failures + 1))
  else
    background_end_trees "$job"
    background_stop "$job"
    sleep 0.2
    if alive "$stranger"; then
      echo "ok: the process that took an ended job's number ($job) is left alone"
      kill "$stranger"
    else
      echo "FAILED: the exit trap ended process $job, which was not the script's job any more"
      failures=$((failures + 1))
    fi
  fi
  # A job still running is ended, with the processes under it.
  bash -c 'sleep 60 & wait' &
  job=$!
  sleep 0.2
  child=$(ps -o pid= --ppid "$job" | tr -d ' ')
  background_end_trees "$job"
  sleep 0.2
  if alive "$job" || alive "$child"; then
    echo "FAILED: a running job or its child was left running"
    failures=$((failures + 1))
  else
    echo "ok: a running job is ended with the process under it"
  fi
  wait "$job" 2>/dev/null
else
  echo "SKIPPED: process numbers cannot be handed on here (not root)"
  exit 77
fi
exit $((failures > 0))
