#!/usr/bin/env bash
# Runs a command on an X display of its own (Xvfb, 1280 x 1024) under the
# openbox window manager, for tests of what a window manager changes (who
# gives windows the keyboard focus):
#   tools/x-window-manager.sh command [arguments...]
# Exits with the command's status; 77 (a skip for ctest) without openbox.
set -euo pipefail
command -v openbox >/dev/null 2>&1 || { echo "no openbox: not run" >&2; exit 77; }
folder=$(mktemp -d /tmp/tarnello-wm.XXXXXX)
source "$(dirname "$0")/x-display.sh"
start_x_display "$folder"
wm=
trap 'background_stop "$wm"; x_display_cleanup; rm -rf "$folder"' EXIT
# openbox's own settings, not the user's.
HOME="$folder" XDG_CONFIG_HOME="$folder/config" openbox --sm-disable >"$folder/openbox.log" 2>&1 &
wm=$!
# The window manager runs once it owns the screen's WM_S0 selection and says
# so on the root window.
for _ in $(seq 150); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "openbox did not start" >&2; exit 1; }
# (a test holds the manager still to see what the program does while the
# manager lags behind, as it may on a busy machine)
export TARNELLO_WINDOW_MANAGER_PID=$wm
status=0
"$@" || status=$?
exit "$status"
