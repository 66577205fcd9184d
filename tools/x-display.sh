# Sourced by the scripts that drive the program on an X display of their own
# (tools/e2e-x11.sh, tools/check-install.sh).
#
# start_x_display FOLDER: starts Xvfb (1280 x 1024), waits until it answers
# and exports DISPLAY. When the script exits, the server and the program
# whose process id the script keeps in $pid are ended.
start_x_display() {
  local folder=$1
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>/dev/null &
  xpid=$!
  pid=
  trap x_display_cleanup EXIT
  for _ in $(seq 150); do
    [[ -s "$folder/display" ]] && break
    sleep 0.2
  done
  if [[ ! -s "$folder/display" ]]; then
    echo "the X server did not start" >&2
    return 1
  fi
  export DISPLAY=:$(head -n1 "$folder/display")
}

x_display_cleanup() {
  [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null || true
  kill "$xpid" 2>/dev/null || true
}
