# Processes a script started in the background, and ended with it: sourced
# by tools/test.sh, tools/x-display.sh and the scripts that use that.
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
  local parent state
  read -r parent state < <(ps -o ppid=,stat= -p "$1" 2>/dev/null) || return 1
  [[ "$parent" == "$$" && "$state" != Z* ]]
}

# background_stop PID...: ends each PID that is still this shell's child.
background_stop() {
  local pid
  for pid in "$@"; do
    if background_ours "$pid"; then
      kill "$pid" 2>/dev/null || true
    fi
  done
}

# background_kill_tree PID: ends PID and every process under it. The
# children are listed while PID runs, so each is a live process of its tree.
background_kill_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    background_kill_tree "$child"
  done
  kill "$1" 2>/dev/null || true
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
