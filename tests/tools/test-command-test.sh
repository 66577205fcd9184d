#!/usr/bin/env bash
# The test command's own scripts, checked with a probe test program:
# - tests/gtest-group.sh passes a group only when every test it ran reported
#   its result and the program ended its run itself, ends a group that runs
#   past its time limit, fails a group that ran no test, and names the test
#   that was running when the program ended early, aborted or hung;
# - tools/background-jobs.sh ends a background job only while it is still
#   the script's own, never a process that took the number of one that ended,
#   and ends one held still with SIGSTOP too;
# - tools/writable-folders.sh clears a folder a killed run left read-only
#   without following a symbolic link out of it.
# Usage: test-command-test.sh PROBE_PROGRAM
set -u
# The probe's skips are this script's cases, not tests of the run: they stay
# out of the run's count of skipped tests.
unset TARNELLO_SKIPPED_TESTS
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
log="${TMPDIR:-/tmp}/probe.$$.log"
# mode | filter | the group's time limit | the group's exit status | a line its
# output holds
cases=(
  "pass|$all|60|0|"
  "pass|GroupProbe.*|60|0|"
  "print|$all|60|0|"
  "fail|$all|60|1|"
  "skip|$all|60|77|"
  "exit|$all|60|1|running: GroupProbe.Second;"
  "exit|GroupProbe.*|60|1|running: GroupProbe.Second;"
  "abort|$all|60|134|running: GroupProbe.Second;"
  "hang|$all|1|1|past its limit of 1 s and was ended; running: GroupProbe.Second"
  "exit-after-tests|$all|60|1|"
  "pass|GroupProbe.First:GroupProbe.Renamed|60|1|"
  "pass|GroupProbe.Renamed*|60|1|gtest-group: the group ran no test"
  "pass|NoSuchSuite.*:AnotherOne.*|60|1|gtest-group: the group ran no test"
)
for row in "${cases[@]}"; do
  IFS='|' read -r mode filter seconds expected says <<<"$row"
  TARNELLO_GROUP_PROBE=$mode bash "$root/tests/gtest-group.sh" --seconds="$seconds" "$probe" "--gtest_filter=$filter" >"$log" 2>&1
  status=$?
  check "a group in mode $mode, filter $filter" "$expected" "$status"
  if [[ -n "$says" ]] && ! grep -qF -- "$says" "$log"; then
    echo "FAILED: a group in mode $mode does not say \"$says\""
    failures=$((failures + 1))
    status=none
  fi
  [[ "$status" == "$expected" ]] || cat "$log"
done

# The processes under PID (PID's children, theirs, ...).
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}
# A group ended by a signal (the test command's end) ends its program at once.
# (The group passes its program's output on only once the program has
# ended: the program is seen running among the group's processes.)
TARNELLO_GROUP_PROBE=hang bash "$root/tests/gtest-group.sh" "$probe" "--gtest_filter=$all" >"$log" 2>&1 &
group=$!
probe_runs() {
  local pid
  for pid in $(descendants "$group"); do
    [[ "$(ps -o args= -p "$pid" 2>/dev/null)" == "$probe"* ]] && return 0
  done
  return 1
}
for _ in $(seq 600); do
  probe_runs && break
  sleep 0.05
done
under=$(descendants "$group")
kill -TERM "$group"
wait "$group"
status=$?
left=""
for pid in $under; do alive "$pid" && left+=" $pid"; done
if [[ -z "$under" || -n "$left" || "$status" == 0 ]]; then
  echo "FAILED: a group sent SIGTERM (exit $status) left its processes running:${left:- none seen under it}"
  failures=$((failures + 1))
else
  echo "ok: a group sent SIGTERM ends its program (exit $status)"
fi
rm -f "$log"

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
# The first process JOB starts, once it has started (nothing after ten
# seconds).
first_child() {
  local child=""
  for _ in $(seq 200); do
    child=$(ps -o pid= --ppid "$1" | tr -d ' ')
    [[ -n "$child" ]] && break
    sleep 0.05
  done
  echo "$child"
}
# A job still running is ended, with the process under it.
bash -c 'sleep 60 & wait' &
job=$!
child=$(first_child "$job")
background_end_trees "$job"
wait "$job" 2>/dev/null
sleep 0.2
if [[ -z "$child" ]] || alive "$job" || alive "$child"; then
  echo "FAILED: a running job or its child was left running (child: ${child:-none seen})"
  failures=$((failures + 1))
else
  echo "ok: a running job is ended with the process under it"
fi
# A job that ignores SIGTERM and starts its next command when one ends (as
# ctest starts its next test) is ended with everything under it.
bash -c 'trap "" TERM; while :; do sleep 60; done' &
job=$!
child=$(first_child "$job")
background_end_trees_surely 2 "$job"
wait "$job" 2>/dev/null
left=$(descendants "$job")
if [[ -z "$child" ]] || alive "$job" || alive "$child" || [[ -n "$left" ]]; then
  echo "FAILED: a job that ignores SIGTERM, or its children, ran on (child: ${child:-none seen}, left: ${left:-none})"
  failures=$((failures + 1))
else
  echo "ok: a job that ignores SIGTERM is ended with what it started"
fi
# The test command's signal trap, in a script that stops at the first
# failing command (set -euo pipefail, as tools/test.sh): ending its jobs
# returns to the trap whether or not the processes it signalled are still
# there to be listed, so the script exits with the trap's own status (the
# processes end at their own pace, so it is tried a few times).
trapped=0
for _ in $(seq 8); do
  bash -c '
    set -euo pipefail
    source "$1/tools/background-jobs.sh"
    bash -c "sleep 60 & wait" &
    job=$!
    trap "background_end_trees_surely 5 \$job; exit 143" TERM
    kill -TERM $$
    wait "$job"
  ' trapped "$root" >"$log" 2>&1
  status=$?
  if [[ "$status" != 143 ]]; then
    echo "FAILED: a script with set -e ended by SIGTERM exits $status, not 143 from its trap"
    cat "$log"
    failures=$((failures + 1))
    trapped=1
    break
  fi
done
((trapped)) || echo "ok: a script with set -e ended by SIGTERM exits with its trap's status"
rm -f "$log"

# What an end-to-end run ended from outside (SIGKILL, a power cut) leaves in
# its work folder: the folder it made read-only, for root too (immutable,
# mode 555), a file in it from before. The next run clears the work folder
# all the same (tools/writable-folders.sh, as tools/test.sh and
# tools/e2e-x11.sh do), under set -euo pipefail.
work=$(mktemp -d "${TMPDIR:-/tmp}/test-command.XXXXXX")
locked="$work/e2e/solo lectura"
mkdir -p "$locked" "$work/e2e/media"
touch "$work/e2e/media/clip.mp4" "$locked/older"
chmod 555 "$locked"
if chattr +i "$locked" 2>/dev/null; then
  if rm -rf "$work/e2e" 2>/dev/null; then
    echo "FAILED: the immutable folder went without its flag lifted: the case shows nothing"
    failures=$((failures + 1))
  fi
  bash -c 'set -euo pipefail; source "$1/tools/writable-folders.sh"; remove_tree "$2"' clear "$root" "$work/e2e" \
    >"$log" 2>&1
  status=$?
  if [[ "$status" != 0 || -e "$work/e2e" ]]; then
    echo "FAILED: the work folder a killed run left read-only was not cleared (exit $status)"
    cat "$log"
    failures=$((failures + 1))
  else
    echo "ok: the work folder a killed run left read-only is cleared"
  fi
  rm -f "$log"
else
  echo "ok (not checked): no folder can be made immutable here (not root, or a file system without the flag)"
fi
# A symbolic link in the work folder, or the work folder itself a link, is
# cleared as a link: the tree it names keeps its read-only files, and its
# immutable ones their flag.
outside="$work/outside"
mkdir -p "$outside/sub" "$work/linked"
touch "$outside/kept" "$outside/sub/kept"
chmod 444 "$outside/kept" "$outside/sub/kept"
chmod 555 "$outside/sub"
ln -s "$outside" "$work/linked/planted"
ln -s "$outside" "$work/as-link"
flagged=0
chattr +i "$outside/kept" 2>/dev/null && flagged=1
for folder in "$work/linked" "$work/as-link"; do
  bash -c 'set -euo pipefail; source "$1/tools/writable-folders.sh"; remove_tree "$2"' clear "$root" "$folder" \
    >"$log" 2>&1
  status=$?
  flag_kept=1
  ((flagged)) && ! lsattr -d "$outside/kept" 2>/dev/null | cut -d' ' -f1 | grep -q i && flag_kept=0
  if [[ "$status" != 0 || -e "$folder" || -L "$folder" || ! -e "$outside/sub/kept" ]] ||
    ((!flag_kept)) || [[ "$(stat -c %a "$outside/kept" "$outside/sub" "$outside/sub/kept" | tr "\n" " ")" != "444 555 444 " ]]; then
    echo "FAILED: clearing ${folder##*/} followed a link into the tree it names (exit $status)"
    cat "$log"
    failures=$((failures + 1))
  else
    echo "ok: clearing ${folder##*/} leaves the tree a link names as it was"
  fi
done
chattr -i "$outside/kept" 2>/dev/null
rm -f "$log"

# A background job held still with SIGSTOP (a window-manager test that died
# while it held the manager) is ended all the same when the script ends it.
bash -c 'source "$1/tools/background-jobs.sh"
  sleep 120 &
  held=$!
  kill -STOP "$held"
  background_stop "$held"
  for _ in $(seq 100); do
    background_ours "$held" || exit 0
    sleep 0.1
  done
  kill -KILL "$held"
  exit 1' stop "$root"
check "a stopped background job is ended" 0 $?

chattr -R -i "$work" 2>/dev/null
chmod -R u+w "$work"
rm -rf "$work"
exit $((failures > 0))
