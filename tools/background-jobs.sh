# Processes a script started in the background, and ended with it: sourced
# by tools/test.sh, tools/x-display.sh and the scripts that use that. Every
# function here holds under set -euo pipefail.
#
# A process id names the process a script started only while that process
# is a child of the script's shell: once it ends, the shell reaps it, and its
# number may be given to any other process of the machine (as root, a kill
# would reach that one). So a script asks `background_ours` before it sends a
# signal to a job of its own or takes a job's id as a sign that it runs.
# (Jobs are started from the script's main shell, whose id is $$.)

# background_ours PID: true while PID runs as a child of this script's shell
# (an ended child the shell has not reaped yet does not run).
background_ours() {
  [[ -n "${1:-}" ]] || return 1
  local stat fields
  # (read from /proc without starting a process: a group's end asks it too)
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  # "pid (name) state ppid ...": the name may hold spaces and parentheses
  fields=(${stat##*) })
  [[ "${fields[1]}" == "$$" && "${fields[0]}" != Z ]]
}

# background_stop PID...: ends each PID that is still this shell's child.
# A stopped one (a test holds the window manager still with SIGSTOP) takes
# SIGTERM only once it runs again: it is continued after the signal.
background_stop() {
  local pid
  for pid in "$@"; do
    if background_ours "$pid"; then
      kill "$pid" 2>/dev/null || true
      kill -CONT "$pid" 2>/dev/null || true
    fi
  done
}

# background_kill_tree PID: ends PID and every process under it. The tree
# is stopped first, from the top down, so that none of it starts another
# process meanwhile (ctest starts its next test when one ends, a loop its
# next command): PID, then, round after round of one process listing each,
# the children of the stopped ones, until a round finds no more. Each
# process stopped is a live one of the tree. Then all are sent SIGTERM, and
# continued to take it. Their ids are added to background_ended.
background_ended=()
background_kill_tree() {
  local tree=" " found=1 pid parent
  local -a ended=()
  kill -STOP "$1" 2>/dev/null || return 0
  tree+="$1 "
  ended+=("$1")
  while ((found)); do
    found=0
    while read -r pid parent; do
      if [[ "$tree" == *" $parent "* && "$tree" != *" $pid "* ]] && kill -STOP "$pid" 2>/dev/null; then
        tree+="$pid "
        ended+=("$pid")
        found=1
      fi
    done < <(ps -e -o pid=,ppid= 2>/dev/null)
  done
  kill -TERM "${ended[@]}" 2>/dev/null || true
  kill -CONT "${ended[@]}" 2>/dev/null || true
  background_ended+=("${ended[@]}")
}

# background_end_trees PID...: ends each PID that is still this shell's
# child, with every process under it.
background_end_trees() {
  local pid
  for pid in "$@"; do
    if background_ours "$pid"; then
      background_kill_tree "$pid"
    fi
  done
}

# background_end_trees_surely SECONDS PID...: as background_end_trees, then
# kills (SIGKILL) what of those trees still runs SECONDS later (a process
# that ignores SIGTERM or takes long to end on it).
background_end_trees_surely() {
  local seconds=$1 end left=""
  shift
  background_ended=()
  background_end_trees "$@"
  ((${#background_ended[@]})) || return 0
  end=$((SECONDS + seconds))
  while :; do
    # (a process ended but not yet reaped, "Z", is gone; ps fails once none
    # is left, which is no failure here: a caller with set -e and pipefail,
    # in its signal trap, would end there instead of with its own status)
    left=$(ps -o pid=,stat= -p "$(IFS=,; echo "${background_ended[*]}")" 2>/dev/null | awk '$2 !~ /^Z/ { print $1 }' || true)
    [[ -n "$left" ]] || return 0
    ((SECONDS < end)) || break
    sleep 0.1
  done
  kill -KILL $left 2>/dev/null || true
}
