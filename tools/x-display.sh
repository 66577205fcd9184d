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
  # Without GLX, which nothing here draws with: the server starts its
  # software renderer for it before it answers, and with several servers
  # starting at once on a busy machine that took 10 to over 40 seconds now
  # and then (instead of a fifth of a second), past the wait below.
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp -extension GLX 3>"$folder/display" 2>/dev/null &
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

# bind_typed_letters (after start_x_display, in a script that types text):
# the letters the scripts type that the server's keymap lacks (a US one) get
# keys of their own. Otherwise xdotool binds each to a spare key just for its
# press and takes the binding back about ten milliseconds later: a program
# that reads the key after that (on a busy machine) finds no letter on it,
# and the letter is lost from what was typed (seen as "Vdeo" for "Vídeo").
bind_typed_letters() {
  local letters=("aacute Aacute" "eacute Eacute" "iacute Iacute" "oacute Oacute" "uacute Uacute"
    "ntilde Ntilde" "udiaeresis Udiaeresis" "exclamdown questiondown")
  # (keys the keymap leaves empty; one stays empty for any other letter
  # xdotool has to bind)
  local spare=($(xmodmap -pke | awk 'NF == 3 && $2 > 8 { print $2 }' | head -n -1)) expressions=() i
  if ((${#spare[@]} < ${#letters[@]})); then
    echo "the X server's keymap has too few spare keys for the letters typed" >&2
    return 1
  fi
  for i in "${!letters[@]}"; do expressions+=(-e "keycode ${spare[i]} = ${letters[i]}"); done
  xmodmap "${expressions[@]}"
}

x_display_cleanup() {
  background_stop "${pid:-}" "$xpid"
}
