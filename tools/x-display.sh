# Sourced by the scripts that drive the program on an X display of their own
# (tools/e2e-x11.sh, tools/check-install.sh).
#
# start_x_display FOLDER: starts Xvfb (1280 x 1024), waits until it answers
# and exports DISPLAY. When the script exits, the server and the program
# whose process id the script keeps in $pid are ended, while they are still
# the script's own (tools/background-jobs.sh).
source "$(dirname "${BASH_SOURCE[0]}")/background-jobs.sh"
start_x_display() {
  local folder=$1
  # A folder used before holds the number of an earlier server: the new one's
  # is read only once the server has written it whole.
  rm -f "$folder/display"
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>/dev/null &
  xpid=$!
  pid=
  trap x_display_cleanup EXIT
  local number=
  for _ in $(seq 150); do
    # (a whole line: the number and its newline)
    number=$(head -n1 "$folder/display" 2>/dev/null || true)
    [[ "$number" =~ ^[0-9]+$ && -z "$(tail -c1 "$folder/display")" ]] && break
    number=
    sleep 0.2
  done
  if [[ -z "$number" ]]; then
    echo "the X server did not start" >&2
    return 1
  fi
  export DISPLAY=:$number
}

x_display_cleanup() {
  background_stop "${pid:-}" "$xpid"
}
