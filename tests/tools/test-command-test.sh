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

# A background job that ended long ago, its number since given to another
# process: the exit trap leaves that process alone. A number handed on is a
# running process that is not the script's child, so the stranger here is a
# grandchild (a subshell starts it and leaves), named in the list of jobs as
# a reused number would be.
source "$root/tools/background-jobs.sh"
sleep 0.01 &
ended=$!
wait "$ended"
stranger=$(sleep 60 >/dev/null 2>&1 </dev/null & echo $!)
background_end_trees "$ended" "$stranger"
background_stop "$ended" "$stranger"
sleep 0.2
if alive "$stranger"; then
  echo "ok: a process that is not the script's job ($stranger) is left alone"
  kill "$stranger"
else
  echo "FAILED: the exit trap ended process $stranger, which was not the script's job"
  failures=$((failures + 1))
fi
# A job still running is ended, with the process under it.
bash -c 'sleep 60 & wait' &
job=$!
child=
for _ in $(seq 200); do
  child=$(ps -o pid= --ppid "$job" | tr -d ' ')
  [[ -n "$child" ]] && break
  sleep 0.05
done
background_end_trees "$job"
wait "$job" 2>/dev/null
sleep 0.2
if [[ -z "$child" ]] || alive "$job" || alive "$child"; then
  echo "FAILED: a running job or its child was left running (child: ${child:-none seen})"
  failures=$((failures + 1))
else
  echo "ok: a running job is ended with the process under it"
fi
exit $((failures > 0))
