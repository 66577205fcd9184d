#!/usr/bin/env bash
# Runs a command on an X display of its own (Xvfb, 1280 x 1024), for tests
# that take the whole screen: they read their own windows' pixels back from
# it, press real keys that go to the window activated last, or move the real
# pointer. On a display of their own they need not wait for the others:
#   tools/x-own-display.sh command [arguments...]
# Exits with the command's status.
set -euo pipefail
folder=$(mktemp -d /tmp/tarnello-x.XXXXXX)
source "$(dirname "$0")/x-display.sh"
start_x_display "$folder"
trap 'x_display_cleanup; rm -rf "$folder"' EXIT
status=0
"$@" || status=$?
exit "$status"
