#!/usr/bin/env bash
# Drives the program as a user would, on a virtual X display of its own, with
# generated media (ffmpeg's lavfi sources) and empty homes, and checks every
# file it writes with ffprobe/ffmpeg:
#   1. add: a clip whose path has spaces and non-ASCII letters, typed into the
#      open dialog; preset: "MKV Video (H.264, AAC)" from the profile picker;
#      convert: the whole clip at its own size;
#   2. trim: start and end typed in the trim window; the output is the trimmed
#      length to a frame;
#   3. edit: brightness raised and the crop narrowed in the edit window; the
#      output is smaller by the crop and brighter than the same source frames;
#   4. trim by dragging: in the trim window, paused, the slider's thumb
#      dragged with the pointer, Set start, dragged on, Set end; the thumb
#      stays where let go, and the output (a grey growing lighter with the
#      time, so a frame's luma tells its time) starts at the thumb's place
#      and lasts to the second one;
#   5. stop: Stop during a run; the partial file is read and decodes;
#   6. close during a run: the caption's close button, No keeps the program
#      and the run, Yes stops it and ends the program; the earlier output of
#      that name is untouched and the stopped one plays;
#   7. open dialog: a.mp4 clicked in the list, then b.avi typed into the
#      file name: b.avi is queued (told apart by length and size);
#  7b. open dialog: c.mp4 clicked, then a folder that sorts first, then
#      a.mp4 and b.mp4 Ctrl-clicked: Open queues a.mp4 and b.mp4; then, with
#      no sound output, Play on a song: a plain message, no error report;
#   8. join: three clips, the middle one unchecked, Join All: the output
#      lasts as long as the checked two, and the run's end hands the output
#      folder to the desktop's opener (a stand-in here); Unjoin All gives
#      each row its own title and preset back: converted again, each is a
#      file of its own name and container (MKV and MP4);
#   9. overlays: flip ticked, a text at 20,20 and a red picture at 400,20 in
#      the edit window; the converted frame is flipped, with the text and the
#      picture at the top as the preview shows them, nothing at the bottom;
#  9b. the edit window at the clip's end: the 4 s clip played out, a crop
#      typed there leaves no ghost of the frame, a handle still drags, and the
#      previews keep their pictures when the open dialog closes over them;
#  9c. overlays, the whole table, each item edited in the edit window: the
#      reported steps first (a text alone, flipped, on a run of its own), then
#      text alone / picture alone / both, flip off and on, with a crop (under
#      the flip too it keeps the rows the source preview marks), bands
#      (4:3 chosen) and brightness and hue; every output frame is checked by
#      its pixels, places and colours (the watermark keeps the colour the
#      output preview shows under the adjustments);
#   8b. join mode and sound: Join All with nothing checked says what to do
#      and changes nothing; a silent clip first, two clips with a tone, a
#      clip added in join mode (it joins), MKV picked for a row while it is
#      out of the join: the joined MP4 has sound, silent where the silent
#      clip is, and lasts the sum of the parts; the same joined to MPEG-2;
#      Unjoin gives every row its own title and preset (converted alone:
#      "parte uno.mkv", "mudo.mp4");
#   8c. a part of a join fails (a file-size limit the long clip's part
#      passes): a message titled as an error names the part and says what
#      to change (no error report: the engine could not write the file, no
#      fault of the program), the other part is not
#      joined and the events log says so, not that the user stopped;
#  10. Spanish: the program started on a Spanish system shows Spanish captions
#      (window names and the pictures say so); a read-only output folder:
#      a message names the folder (no error report), the row is as before
#      Convert but for its status, which says it failed; a queued clip deleted from disk: a message names it, the
#      other clip is converted all the same; the area recorder: the source
#      list in front of the Record window, a rectangle dragged over a green
#      window of known place, and the recording holds exactly that area;
#  11. windows: a clip and a name that is no file on the command line: a
#      message and an events-log line name the missing one (in Spanish on a
#      Spanish system), the clip is queued; the message answers Enter, the
#      first key of the program started after the Spanish session; a
#      snapshot taken after the selection moved on, the clips playing with
#      their sound (SDL's dummy sound driver, as a user with a sound card
#      plays them), is named after the item whose picture it holds (the same
#      bytes as a snapshot of that item);
#      a song without a cover plays in the preview (SDL's dummy sound
#      driver), its spectrum drawn on; without a sound output, Play on a song
#      says so in Spanish, with no error report;
#      Esc on the area selection, on a fresh start and after an earlier drag:
#      nothing is recorded and the Record window is back;
#  12. under a window manager (openbox): started in a folder of three clips
#      with a name that is no file and a file that is no video, both messages
#      answered with Enter, in English and in Spanish, five times: every
#      start shows the three rows with their pictures, and prints no X error.
# Needs ffplay too (the green window).
# Pictures of every window at each step are written into the work folder
# (NN-step.png); on a failure the script says which step failed and keeps them.
# Needs Xvfb, xdotool, ffmpeg (x11grab for the pictures of each step),
# ffprobe, and the xgrab tool of the program's build tree (tools/xgrab), with
# which parts of the screen are looked at, often many times a second: it
# starts in a few milliseconds, where the ffmpeg tool takes a tenth of a
# second loading its libraries.
#
# Every step waits for what it should bring about (a window shown or gone, a
# log line, a part of the screen drawn anew, a file written) with a generous
# limit, so a busy machine only makes it slower; there are no long sleeps.
#
#   tools/e2e-x11.sh [program] [work folder]
# The program defaults to build/release/tarnello; pictures, media and the homes
# used go into the work folder (default: a new folder under /tmp). The trim and
# edit windows play through the program's own SDL copies, which
# AddressSanitizer refuses: give a program built without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath -m "${1:-$root/build/release/tarnello}")
work=${2:-$(mktemp -d /tmp/tarnello-e2e.XXXXXX)}
grab=$(dirname "$program")/tools/xgrab/xgrab
if [[ ! -x "$grab" ]]; then
  echo "end to end: $grab is missing: build the xgrab target of the program's tree" >&2
  exit 1
fi
mkdir -p "$work/media"
work=$(realpath "$work")  # the program starts in other folders too
# The homes of an earlier run in the same folder hold its outputs and settings:
# every run starts from new ones, as its steps expect.
rm -rf "$work"/*-home
media=$work/media

step="making the clips"
# A failure ends the script (set -e); the step it was in is said on the way out.
# The end of the program's own output comes with it (the events log, the
# engine's words), for a failure seen only in a CI log.
said_failure() {
  [[ "$step" == done ]] && return
  echo "end to end: FAILED at step: $step (pictures in $work)" >&2
  if [[ -n "${log:-}" && -f "$log" ]]; then
    echo "end to end: the last lines of the program's output ($log):" >&2
    grep -v '^ALSA lib' "$log" | tail -n 25 | sed 's/^/  | /' >&2
  fi
}
trap said_failure EXIT
clip() { # clip <file> <seconds> [ffmpeg input options...]
  local file=$1 seconds=$2
  shift 2
  ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=640x360:rate=25" -f lavfi -i sine=frequency=440 \
    -t "$seconds" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$@" "$file"
}
main_clip="$media/Vídeo de prueba ñ.mp4"
long_clip="$media/larga toma.mp4"
part_one="$media/parte uno.mp4"
part_two="$media/parte dos.mp4"
clip "$main_clip" 20
clip "$long_clip" 240
clip "$part_one" 4
clip "$part_two" 3
mute="$media/mudo.mp4"
ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=640x360:rate=25" -t 2 -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p "$mute"
# Two clips of their own folder, told apart by length and size: one picked in
# the open dialog's list, the other typed.
pick=$media/elegir
mkdir -p "$pick"
clip "$pick/a.mp4" 3 -s 320x240
clip "$pick/b.avi" 2 -s 480x270 -c:v mpeg4 -c:a mp3
# Light yellow above, light blue below: a flip shows, and black text and a red
# picture stand out on both.
halves="$media/mitades.mp4"
ffmpeg -v error -nostdin -y -f lavfi -i "color=c=0xE0E0A0:s=640x360:r=25,drawbox=y=180:w=640:h=180:color=0x80A0E0:t=fill" \
  -f lavfi -i sine -t 4 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$halves"
ffmpeg -v error -nostdin -y -f lavfi -i "color=c=red:s=64x48" -frames:v 1 "$media/marca.png"
# A grey growing lighter with the time (the value 20 + 10 t, limited range in
# the file): a frame's mean luma tells its time.
ramp="$media/rampa.mp4"
ffmpeg -v error -nostdin -y -f lavfi -i "color=black:s=320x240:r=25,format=gray,geq=lum='20+10*T',format=yuv420p" \
  -f lavfi -i sine -t 20 -c:v libx264 -preset ultrafast -c:a aac -shortest "$ramp"
# A song without a cover: the preview draws its sound.
song="$media/canción.mp3"
ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:duration=8 -c:a libmp3lame "$song"

source "$(dirname "$0")/x-display.sh"
start_x_display "$work"
bind_typed_letters
# The desktop's opener, a stand-in that notes what the program hands it (the
# output folder at the end of a run) where a desktop would start its file
# manager: this display has none, and the program would say so in a message.
opener=$work/bin
opened=$work/opened.txt
mkdir -p "$opener"
: >"$opened"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$opener/xdg-open"
chmod +x "$opener/xdg-open"
locked="$work/solo lectura"
# The read-only folder is made writable again, so the work folder can go (a
# run ended from outside leaves it read-only: the next one in the same work
# folder, or tools/test.sh clearing it, makes it writable first).
source "$(dirname "$0")/writable-folders.sh"
remove_tree "$locked"
player=
wm=
trap 'said_failure; background_stop "$player" "$wm"; writable_again "$locked"; x_display_cleanup' EXIT

fail() {
  step="$step: $*"
  return 1
}
# wait_for <seconds> <what> <command...>: runs the command until it succeeds.
wait_for() {
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    if ((SECONDS >= end)); then
      fail "gave up waiting for $what"
      return 1
    fi
    sleep 0.2
  done
}
shots=0
shot() {
  shots=$((shots + 1))
  ffmpeg -v error -nostdin -y -f x11grab -video_size 1280x1024 -i "$DISPLAY" -frames:v 1 \
    "$work/$(printf %02d $shots)-$1.png"
}
# window_of <pattern>: the program's visible window whose name matches (a
# bash pattern: xdotool's own --name misses non-ASCII names such as
# "¡Error!", which it compares in another encoding).
window_of() {
  local w
  for w in $(xdotool search --onlyvisible --class Tarnello 2>/dev/null); do
    if [[ "$(xdotool getwindowname "$w" 2>/dev/null)" =~ $1 ]]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
visible() { window_of "$1" >/dev/null; }
hidden() { ! visible "$1"; }
# The program's windows on the screen (popups, menus and dialogs included).
windows() { xdotool search --onlyvisible --class Tarnello 2>/dev/null | wc -l; }
more_windows() { (($(windows) > $1)); }
# A digest of a part of the main window (x y w h, in the window).
area() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$win")"
  "$grab" $((X + $1)) $((Y + $2)) "$3" "$4" 2>/dev/null | md5sum
}
changed() { [[ "$(area "$@")" != "$before" ]]; }
same() { [[ "$(area "$@")" == "$before" ]]; }
# Waits until the part stops changing (two equal looks a second apart).
settled() {
  local a b
  a=$(area "$@")
  sleep 1
  b=$(area "$@")
  [[ "$a" == "$b" ]]
}
# recording_cue <x> <y>: the ring around a recorded area, at a screen pixel
# of its left edge, has blinked blue: the ring blinks once the recording
# has taken its first picture, the user's sign that it runs. (A stop before
# that may find nothing written, and the program then says so and queues
# nothing; the output file is there from the set-up on, so it tells nothing.)
recording_cue() {
  local r g b
  read -r r g b <<<"$("$grab" "$1" "$2" 1 1 2>/dev/null | od -An -tu1)"
  ((${b:-0} > 200 && ${r:-255} < 60 && ${g:-255} < 60))
}
running() { background_ours "$pid"; }
ended() { ! running; }
# An events-log line since the last Convert (the program prints them with
# TARNELLO_PRINT_EVENTS).
mark=0
logged() { (($(tail -n "+$((mark + 1))" "$log" | grep -c -- "^events: .*$1") > 0)); }

# start <session> [VAR=value...] [-- program arguments...]: starts the
# program with an empty home of the session's own and waits for its first
# paint.
start() {
  local session=$1 vars=() args=()
  shift
  while (($#)); do
    if [[ "$1" == -- ]]; then
      shift
      args=("$@")
      break
    fi
    vars+=("$1")
    shift
  done
  set -- "${vars[@]}"
  home=$work/$session-home
  log=$work/$session.log
  outdir=$home/Documents/Tarnello/Tarnello/Output
  mkdir -p "$home"
  # (TARNELLO_E2E_PROGRAM_ENV: VAR=value words for the program alone, such
  # as a preloaded allocator, which the tools driving it go without)
  # shellcheck disable=SC2086
  env HOME="$home" PATH="$opener:$PATH" TARNELLO_UPDATE_URL= TARNELLO_BACKEND=x11 TARNELLO_PRINT_FIRST_PAINT=1 TARNELLO_PRINT_EVENTS=1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" ${TARNELLO_E2E_PROGRAM_ENV:-} "$@" "$program" "${args[@]}" >"$log" 2>&1 &
  pid=$!
  mark=0
  wait_for 180 "the main window's first paint" grep -qs "first paint at" "$log"
  win=$(window_of '^Tarnello$')
}
# Clicks and keys go to a window: the main one unless named.
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
click_in() { xdotool mousemove --window "$(window_of "$1")" "$2" "$3" click 1; }
# open_window <button> <Title>: the main window's button (the name of its
# place) opens the window of that title, which is waited for until drawn.
open_window() {
  local -n at=$1
  click "${at[@]}"
  wait_for 60 "the ${2,,} window" visible "^$2\$"
  wait_for 30 "the ${2,,} window to settle" settled 0 0 10 10
}
hover() { xdotool mousemove --window "$win" "$1" "$2"; }
# type_into <window> <x> <y> <text>: a click into an edit box, its text
# selected and replaced.
type_into() {
  click_in "$1" "$2" "$3"
  xdotool key ctrl+a
  xdotool type --delay 20 "$4"
}
# Places in the main window's stored layout.
add_button=(42 93) trim_button=(279 93) edit_button=(338 93) join_button=(396 93)
convert_button=(459 93) stop_button=(576 93) folder_box=(399 577) close_button=(882 16)
# open_picker: the profile picker of the selected row, its video presets shown.
open_picker() {
  local n
  n=$(windows)
  click 148 474
  wait_for 30 "the profile picker" more_windows "$n"
  hover 284 103
  sleep 0.2
  hover 284 104
  # The presets follow the pointer after a short delay: wait until they stand still.
  wait_for 30 "the picker's presets" settled 150 40 500 300
}
# pick_mkv [picture] [row]: "MKV Video (H.264, AAC)" from the profile picker
# for the selected row (the first unless named), with a picture of the
# picker if named.
pick_mkv() {
  open_picker
  [[ -z "${1:-}" ]] || shot "$1"
  before=$(area $(row "${2:-0}"))
  click 294 113
  wait_for 30 "the picked preset on the row" changed $(row "${2:-0}")
}
# pick_mpeg2: "MPEG-2 Video (MPEG-2, MP2)", the sixth video preset, chosen
# with the keys for the selected first row.
pick_mpeg2() {
  open_picker
  before=$(area $(row 0))
  xdotool key Home Down Down Down Down Down
  wait_for 30 "the highlight to settle" settled 150 40 500 300
  shot picker-mpeg2
  xdotool key Return
  wait_for 30 "the picked preset on the row" changed $(row 0)
}
# unjoin_all <row>: Unjoin All answered Yes; returns once the row shows its
# own title again.
unjoin_all() {
  before=$(area $(row "$1"))
  click "${join_button[@]}"
  wait_for 30 "the question about unjoining" visible '^Confirm$'
  xdotool key Return
  wait_for 30 "the question to close" hidden '^Confirm$'
  wait_for 30 "the rows' own titles" changed $(row "$1")
  wait_for 30 "the queue to settle" settled $(row "$1")
}
# The queue's rows and their check boxes.
row() { echo 20 $((160 + 50 * $1)) 700 50; }
check_box() { click 20 $((184 + 50 * $1)); }

# add <file> <row>: Add Files, the path typed into the open dialog's file
# name (the dialog's name is given for other languages).
add() {
  local r=$2 dialog=${3:-'^Open file$'}
  before=$(area $(row "$r"))
  click "${add_button[@]}"
  wait_for 60 "the open dialog" visible "$dialog"
  # (keys typed while it still fills its list may come before its name box
  # takes them)
  wait_for 30 "the open dialog to settle" settled_in "$dialog" 5 60 200 40
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_for 60 "the open dialog to close" hidden "$dialog"
  wait_for 120 "the clip in the queue" changed $(row "$r")
  wait_for 120 "the loading window to close" hidden '^Loading Video$'
  wait_for 60 "the queue row to settle" settled $(row "$r")
}
# convert <row>: Convert, answering "convert again?" for a converted item;
# returns once the run has started (the row shows progress).
convert() {
  local r=$1
  touch "$work/before-run"
  mark=$(wc -l <"$log")
  before=$(area $(row "$r"))
  click "${convert_button[@]}"
  if [[ "${2:-}" == again ]]; then
    wait_for 30 "the question to convert again" visible '^Warning$'
    shot convert-again-question
    xdotool key Return
    wait_for 30 "the question to close" hidden '^Warning$'
  fi
  wait_for 120 "the conversion to start" logged "Started Conversion."
}
run_ends() {
  wait_for 600 "the conversion to end" logged "$1"
  before=$(area $(row 0))
  wait_for 60 "the queue to settle" settled $(row 0)
}
# new_output: the one file of the output folder written since the run began.
new_output() {
  out=$(find "$outdir" -maxdepth 1 -type f -newer "$work/before-run" | head -n1)
  [[ -n "$out" ]]
}
frames() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}
size_of() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$1"; }
# near <value> <expected> <tolerance>
near() { awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { d = v - e; exit !(d <= t && -d <= t) }'; }
# readable <file>: ffprobe reads it and finds its length (a Matroska file
# has one once it is closed, an MP4 file its index).
readable() {
  local duration
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" 2>/dev/null) || return 1
  awk -v d="$duration" 'BEGIN { exit !(d > 0) }'
}
# plays <file>: ffprobe reads it and every frame decodes without an error.
plays() {
  readable "$1" || return 1
  [[ -z "$(ffmpeg -v error -nostdin -i "$1" -f null - 2>&1)" ]]
}
# luma <file> <from> <w> <h> <x>: the mean luma of a second of a file, from
# <from> seconds, of the <w> x <h> part at <x> from the left.
luma() {
  ffmpeg -v error -nostdin -ss "$2" -i "$1" -t 1 -vf "crop=$3:$4:$5:0,signalstats,metadata=print:file=-" \
    -an -f null - | awk -F= '/YAVG/ { s += $2; n++ } END { if (n) printf "%.2f\n", s / n }'
}

# The same for a part of another of the program's windows (named by pattern).
area_in() {
  local win
  win=$(window_of "$1") || return 1
  shift
  area "$@"
}
settled_in() {
  local win
  win=$(window_of "$1") || return 1
  shift
  settled "$@"
}
# thumb_x <window> <y> <from x> <to x>: the middle of a slider's thumb (its
# white dot) on the row y of the window.
thumb_x() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$(window_of "$1")")"
  "$grab" $((X + $3)) $((Y + $2)) $(($4 - $3)) 1 | od -An -v -tu1 -w3 |
    awk -v from="$3" '$1 > 220 && $2 > 220 && $3 > 220 { s += NR - 1; n++ } END { if (!n) exit 1; printf "%d\n", from + s / n }'
}
# drag_thumb <window> <y> <to x>: the thumb dragged there with the pointer;
# its place once let go is printed.
drag_thumb() {
  local w x
  w=$(window_of "$1")
  x=$(thumb_x "$1" "$2" 15 490)
  xdotool mousemove --window "$w" "$x" "$2" mousedown 1 mousemove --window "$w" $(((x + $3) / 2)) "$2" \
    mousemove --window "$w" "$3" "$2" mouseup 1
}
# screen_rgb <window> <x> <y>: "r g b" of a pixel of the window on the screen.
screen_rgb() {
  local X Y WIDTH HEIGHT SCREEN WINDOW w
  w=$(window_of "$1") || return 1  # (not shown yet: the caller waits on)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  "$grab" $((X + $2)) $((Y + $3)) 1 1 | od -An -tu1
}
# rgb <file> <x> <y>: "r g b" of a pixel of the frame at 1 s.
rgb() {
  ffmpeg -v error -nostdin -ss 1 -i "$1" -frames:v 1 -vf "format=rgb24,crop=1:1:$2:$3" -f rawvideo -pix_fmt rgb24 - | od -An -tu1
}
# ymin <file> <x> <y> <w> <h>: the darkest luma of a part of the frame at 1 s.
ymin() {
  ffmpeg -v error -nostdin -ss 1 -i "$1" -frames:v 1 -vf "crop=$4:$5:$2:$3,signalstats,metadata=print:file=-" \
    -f null - | awk -F= '/YMIN/ { print $2; exit }'
}
# ramp_time <file> <ffmpeg seek options...>: the time of the grey ramp's frame
# there, from its mean luma (16 + v x 219 / 255, v = 20 + 10 t).
ramp_time() {
  local file=$1
  shift
  ffmpeg -v error -nostdin "$@" -i "$file" -frames:v 1 -vf signalstats,metadata=print:file=- -f null - |
    awk -F= '/YAVG/ { printf "%.2f\n", (($2 - 16) * 255 / 219 - 20) / 10; exit }'
}

# --- 1. add, preset, convert -------------------------------------------------
step="start"
start first
shot main-window
step="add a clip with spaces and non-ASCII letters in its path"
add "$main_clip" 0
shot added
step="pick a preset"
pick_mkv picker
step="switch Open Output Folder off"
# Actions > After Conversion > Open Output Folder (off).
n=$(windows)
click 102 44
wait_for 30 "the Actions menu" more_windows "$n"
n=$(windows)
hover 154 183
hover 159 184
wait_for 30 "the After Conversion menu" more_windows "$n"
shot actions-menu
hover 334 184
hover 381 209
n=$(windows)
click 381 209
wait_for 30 "the menus to close" test "$(windows)" -lt "$n"
step="convert"
convert 0
shot converting
run_ends "Conversion successfully done."
shot converted
whole=$outdir/Vídeo\ de\ prueba\ ñ.mkv
[[ -f "$whole" ]] || fail "no output \"$whole\""
info=$(ffprobe -v error -show_entries stream=codec_name,width,height:format=duration -of compact "$whole")
echo "$info"
# The preset keeps the source's frame size (640 x 360).
grep -q "codec_name=h264|width=640|height=360" <<<"$info" || fail "not H.264 at 640x360"
grep -q "codec_name=aac" <<<"$info" || fail "no AAC sound"
near "$(frames "$whole")" 500 1 || fail "not 500 frames"
whole_md5=$(md5sum <"$whole")

# --- 2. trim -------------------------------------------------------------------
step="trim: open the trim window"
click 300 185
open_window trim_button Trim
shot trim-window
step="trim: type start and end"
type_into '^Trim$' 155 435 "00:00:05"
click_in '^Trim$' 226 434
type_into '^Trim$' 391 435 "00:00:12"
click_in '^Trim$' 463 434
shot trim-set
before=$(area $(row 0))
click_in '^Trim$' 350 472
wait_for 30 "the trim window to close" hidden '^Trim$'
wait_for 30 "the trimmed length on the row" changed $(row 0)
shot trimmed
step="trim: convert"
check_box 0
convert 0 again
run_ends "Conversion successfully done."
shot trim-converted
new_output || fail "no new output"
[[ "$out" == "$outdir/Vídeo de prueba ñ (2).mkv" ]] || fail "unexpected output \"$out\""
# 7 s at 25 frames a second, to a frame.
near "$(frames "$out")" 175 1 || fail "not 175 frames (7 s)"

# --- 3. edit: brightness and crop -------------------------------------------
step="edit: open the edit window"
open_window edit_button Edit
shot edit-window
step="edit: crop"
# 320 steps down on the width: the left half of the picture (320 x 360), which
# the kept frame size (640 x 360) shows between black bands of 160.
e=$(window_of '^Edit$')
xdotool mousemove --window "$e" 463 423 click --repeat 320 --delay 10 1
shot edit-crop
step="edit: brightness"
click_in '^Edit$' 88 356
click_in '^Edit$' 42 385
e=$(window_of '^Edit$')
# Dragged at a hand's pace: on a busy machine a press, motion and release
# sent at once can all be queued before the slider has taken the press.
xdotool mousemove --window "$e" 187 385 sleep 0.3 mousedown 1 sleep 0.3 mousemove --window "$e" 196 385 sleep 0.2 \
  mousemove --window "$e" 205 385 sleep 0.3 mouseup 1
shot edit-brightness
click_in '^Edit$' 554 481
wait_for 30 "the edit window to close" hidden '^Edit$'
step="edit: convert"
check_box 0
convert 0 again
run_ends "Conversion successfully done."
shot edit-converted
new_output || fail "no new output"
edited=$out
size=$(size_of "$edited")
[[ "$size" == 640x360 ]] || fail "the edited output is $size, not the kept 640x360"
near "$(frames "$edited")" 175 1 || fail "not 175 frames (7 s)"
# The picture: 320 wide in the middle, black bands beside it.
picture=$(ffmpeg -v info -nostdin -i "$edited" -t 1 -vf cropdetect=limit=24:round=2:reset=0 -an -f null - 2>&1 |
  grep -o 'crop=[0-9:]*' | tail -n1)
echo "edited picture: $picture"
[[ "$picture" =~ ^crop=(31[6-9]|32[0-4]):36[0-9]:(15[6-9]|16[0-4]):0$ ]] || fail "the crop shows as $picture"
# Its first second against the same second of the source (5 s in), left half.
lit=$(luma "$edited" 0 320 360 160)
plain=$(luma "$main_clip" 5 320 360 0)
echo "mean luma: source $plain, edited $lit"
awk -v a="$lit" -v b="$plain" 'BEGIN { exit !(a > b + 5) }' || fail "not brighter ($plain -> $lit)"

# --- 4. trim by dragging the slider while paused ----------------------------
step="trim by dragging: add the grey ramp"
add "$ramp" 1
step="trim by dragging: pause, drag, Set start, drag, Set end"
click 300 235
open_window trim_button Trim
click_in '^Trim$' 63 399     # Pause
wait_for 30 "the paused picture" settled_in '^Trim$' 20 50 465 280
# The thumb's middle runs from 30 to 478 in the window over the 20 s.
at_time() { awk -v x="$1" 'BEGIN { printf "%.2f\n", (x - 30) * 20 / 448 }'; }
# drag_to <x>: the thumb dragged there; the paused picture goes to the new
# place and the thumb stays where it was let go.
drag_to() {
  local picture x
  picture=$(area_in '^Trim$' 20 50 465 280)
  new_picture() { [[ "$(area_in '^Trim$' 20 50 465 280)" != "$picture" ]]; }
  drag_thumb '^Trim$' 349 "$1"
  wait_for 30 "the picture of the new place" new_picture
  wait_for 30 "the picture to settle" settled_in '^Trim$' 20 50 465 280
  x=$(thumb_x '^Trim$' 349 15 490)
  near "$x" "$1" 4 || fail "the thumb went back to $x from $1"
}
drag_to 210
start_at=$(at_time "$(thumb_x '^Trim$' 349 15 490)")
click_in '^Trim$' 130 396    # Set start
drag_to 344
end_at=$(at_time "$(thumb_x '^Trim$' 349 15 490)")
click_in '^Trim$' 156 396    # Set end
hover 0 0
shot trim-dragged
echo "trim by dragging: the thumb let go at $start_at s and $end_at s"
click_in '^Trim$' 350 472
wait_for 30 "the trim window to close" hidden '^Trim$'
step="trim by dragging: convert"
convert 1
run_ends "Conversion successfully done."
shot trim-dragged-converted
step="trim by dragging: the converted part"
new_output || fail "no new output"
trimmed=$out
first=$(ramp_time "$trimmed")
last=$(ramp_time "$trimmed" -sseof -0.1)
length=$(awk -v f="$(frames "$trimmed")" 'BEGIN { printf "%.2f\n", f / 25 }')
echo "trim by dragging: the output from $first s to $last s, $length s long"
near "$first" "$start_at" 0.5 || fail "the output starts at $first s, not at the thumb's $start_at s"
near "$length" "$(awk -v a="$start_at" -v b="$end_at" 'BEGIN { print b - a }')" 0.5 ||
  fail "the output lasts $length s, not from $start_at s to $end_at s"

# --- 5. stop -------------------------------------------------------------------
step="stop: add a long clip"
add "$long_clip" 2
step="stop: convert"
convert 2
# Stop once a good part is written.
grows() { new_output && (($(stat -c %s "$out") > 300000)); }
wait_for 120 "the output to grow" grows
shot stop-converting
click "${stop_button[@]}"
wait_for 60 "the run to stop" logged "Conversion stopped by user."
wait_for 120 "the stopped file to be finished" readable "$out"
before=$(area $(row 2))
wait_for 60 "the queue to settle" settled $(row 2)
shot stopped
stopped=$out
plays "$stopped" || fail "the stopped file \"$stopped\" does not play"
(($(frames "$stopped") < 6000)) || fail "the stopped file is not partial"
stopped_md5=$(md5sum <"$stopped")

# --- 6. close during a run -----------------------------------------------------
step="close during a run: convert"
check_box 2
convert 2
wait_for 120 "the output to grow" grows
[[ "$out" != "$stopped" ]] || fail "the run writes over the earlier output"
step="close during a run: No keeps the run"
click "${close_button[@]}"
wait_for 30 "the question about the run" visible '^Confirm$'
shot close-question
click_in '^Confirm$' 200 100  # No
wait_for 30 "the question to close" hidden '^Confirm$'
running || fail "the program ended on No"
size=$(stat -c %s "$out")
larger() { (($(stat -c %s "$out") > size)); }
wait_for 60 "the run to go on" larger
step="close during a run: Alt+F4, Yes stops the run and ends the program"
xdotool key alt+F4
wait_for 30 "the question about the run" visible '^Confirm$'
xdotool key Return  # Yes
wait_for 120 "the program to end" ended
wait "$pid" || fail "the program ended with code $?"
pid=
shot closed
plays "$out" || fail "the file stopped by closing does not play"
[[ "$(md5sum <"$whole")" == "$whole_md5" ]] || fail "the first output changed"
[[ "$(md5sum <"$stopped")" == "$stopped_md5" ]] || fail "the stopped output changed"
for f in "$outdir"/*; do plays "$f" || fail "\"$f\" does not play"; done

# --- 7. the open dialog: the name typed wins over the list's pick ------------
step="open dialog: start"
start join
step="open dialog: a clip picked in the list, another typed"
before=$(area $(row 0))
click "${add_button[@]}"
wait_for 60 "the open dialog" visible '^Open file$'
wait_for 30 "the open dialog to settle" settled_in '^Open file$' 5 60 200 40
# The folder's two clips in the list: a.mp4 first, b.avi under it.
listed() { [[ "$(area_in '^Open file$' 5 60 200 40)" != "$home_list" ]]; }
home_list=$(area_in '^Open file$' 5 60 200 40)
xdotool type --delay 20 "$pick/"
xdotool key Return
wait_for 30 "the folder's clips in the list" listed
wait_for 30 "the list to settle" settled_in '^Open file$' 5 60 200 40
click_in '^Open file$' 42 69
shot dialog-picked
type_into '^Open file$' 220 266 "b.avi"
shot dialog-typed
xdotool key Return
wait_for 60 "the open dialog to close" hidden '^Open file$'
wait_for 60 "the clip in the queue" logged "File added: "
logged "File added: $pick/b.avi\$" || fail "not the typed b.avi queued: $(grep 'File added' "$log")"
! logged "a\.mp4" || fail "the picked a.mp4 was queued"
wait_for 120 "the clip's row" changed $(row 0)
wait_for 120 "the loading window to close" hidden '^Loading Video$'
wait_for 60 "the queue row to settle" settled $(row 0)

# --- 8. join the checked clips; Unjoin gives back titles and presets --------
step="join: two more clips"
add "$part_one" 1
add "$part_two" 2
step="join: MKV for the first row"
click 300 185
pick_mkv
step="join: the middle clip unchecked, Join All"
check_box 1
click "${join_button[@]}"
wait_for 30 "the question about joining" visible '^Confirm$'
shot join-question
xdotool key Return
wait_for 30 "the question to close" hidden '^Confirm$'
shot join-mode
step="join: convert"
convert 0
run_ends "Conversion successfully done."
shot joined
new_output || fail "no joined output"
[[ "$out" == "$outdir/All Videos Joined in One.mp4" ]] || fail "unexpected joined output \"$out\""
# b.avi (2 s) and "parte dos" (3 s): the unchecked 4 s are left out.
near "$(frames "$out")" 125 1 || fail "the join is not 125 frames (2 s + 3 s), but $(frames "$out")"
plays "$out" || fail "the joined file does not play"
# Open Output Folder is on in this session: the run's end hands the folder
# to the desktop.
wait_for 30 "the output folder handed to the desktop" grep -qxF "$outdir" "$opened"
step="join: Unjoin All"
unjoin_all 0
shot unjoined
step="join: the rows converted on their own"
check_box 0
check_box 2
# Neither part has a file of its own after the joined run: no question to
# convert again.
convert 0
run_ends "Conversion successfully done."
shot unjoined-converted
# Each row's own title and preset: b in Matroska, "parte dos" in MP4.
kinds=$(for f in "$outdir/b.mkv" "$outdir/parte dos.mp4"; do
  ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 "$f" || echo none
done | tr '\n' ' ')
[[ "$kinds" == "matroska,webm mov,mp4,m4a,3gp,3g2,mj2 " ]] || fail "not b.mkv and \"parte dos.mp4\": $kinds"
near "$(frames "$outdir/b.mkv")" 50 1 || fail "b.mkv is not the 2 s of b.avi"
[[ "$(size_of "$outdir/b.mkv")" == 480x270 ]] || fail "b.mkv is not b.avi's 480x270"

# --- 9. overlays on a flipped picture, as the preview shows them ---------
step="overlays: add a clip of two colours"
add "$halves" 3
step="overlays: flip, text at 20,20, a picture at 400,20"
click 300 335
open_window edit_button Edit
click_in '^Edit$' 42 420     # Flip video vertically
click_in '^Edit$' 141 356    # the Overlay page
click_in '^Edit$' 41 415     # Text
type_into '^Edit$' 200 416 "TARNELLO"
type_into '^Edit$' 445 416 20
xdotool key Tab
type_into '^Edit$' 605 416 20
xdotool key Tab
n=$(windows)
click_in '^Edit$' 322 386    # the picture's "..." button
wait_for 30 "the picture's open dialog" visible '^Open file$'
xdotool type --delay 20 "$media/marca.png"
xdotool key Return
wait_for 30 "the picture's open dialog to close" hidden '^Open file$'
type_into '^Edit$' 445 386 400
xdotool key Tab
type_into '^Edit$' 605 386 20
xdotool key Tab
# Played again, the output preview shows the picture flipped (blue above)
# with the red picture at the top right.
click_in '^Edit$' 31 325     # Play
preview_flipped() {
  local r g b
  read -r r g b <<<"$(screen_rgb '^Edit$' 680 100)"
  ((b > r + 60)) || return 1
  read -r r g b <<<"$(screen_rgb '^Edit$' 680 240)"
  ((r > b + 40)) || return 1
  read -r r g b <<<"$(screen_rgb '^Edit$' 590 105)"
  ((r > 200 && g < 60 && b < 60))
}
wait_for 30 "the output preview flipped, the picture at the top" preview_flipped
shot edit-overlays
click_in '^Edit$' 554 481
wait_for 30 "the edit window to close" hidden '^Edit$'
step="overlays: convert"
convert 3
run_ends "Conversion successfully done."
shot overlays-trim-converted
step="overlays: the converted frame"
flipped=$outdir/mitades.mp4
[[ "$(size_of "$flipped")" == 640x360 ]] || fail "the overlaid output is $(size_of "$flipped")"
# Flipped: blue above, yellow below.
read -r r g b <<<"$(rgb "$flipped" 600 90)"
((b > r + 60)) || fail "no blue above: the picture is not flipped ($r $g $b)"
read -r r g b <<<"$(rgb "$flipped" 600 270)"
((r > b + 40)) || fail "no yellow below ($r $g $b)"
# The text upright at the top left, as the preview shows it; nothing where a
# flip after it would have put it.
(($(ymin "$flipped" 20 20 80 14) < 60)) || fail "no text at the top left"
(($(ymin "$flipped" 20 326 80 14) > 120)) || fail "something dark at the bottom left"
read -r r g b <<<"$(rgb "$flipped" 432 44)"
((r > 200 && g < 60 && b < 60)) || fail "no red picture at 400,20 ($r $g $b)"
read -r r g b <<<"$(rgb "$flipped" 432 316)"
((!(r > 200 && g < 60 && b < 60))) || fail "the red picture is at the bottom"
# --- 9b. the edit window's crop frame at the clip's end ----------------------
# The 4 s clip of row 1 played to its end in the edit window: a crop typed
# there leaves no ghost of the frame, a handle still drags, and the open
# dialog closed over the previews leaves their pictures.
step="edit frame: the edit window played to the clip's end"
click 300 235
open_window edit_button Edit
wait_for 30 "the source preview to stand still at the clip's end" settled_in '^Edit$' 30 70 290 200
click_in '^Edit$' 40 356     # the Crop page
step="edit frame: a crop typed at the end"
type_into '^Edit$' 413 393 100
xdotool key Tab
type_into '^Edit$' 623 393 60
xdotool key Tab
# Where the frame's left and top lines stood (the picture's edges), the
# picture shows again: neither the frame's white nor a black hole.
picture_at() {
  local r g b
  read -r r g b <<<"$(screen_rgb '^Edit$' "$1" "$2")"
  ((r + g + b > 60 && !(r > 240 && g > 240 && b > 240)))
}
wait_for 10 "the picture where the frame was" eval 'picture_at 19 120 && picture_at 19 200 && picture_at 150 84 && picture_at 250 84'
shot edit-frame-typed-at-end
step="edit frame: a handle dragged at the end"
white_at() {
  local r g b
  read -r r g b <<<"$(screen_rgb '^Edit$' "$1" "$2")"
  ((r > 240 && g > 240 && b > 240))
}
white_at 69 202 || fail "no left handle at its typed place"
e=$(window_of '^Edit$')
xdotool mousemove --window "$e" 69 202 mousedown 1 mousemove --window "$e" 79 202 mousemove --window "$e" 89 202 mouseup 1 mousemove --window "$e" 250 470
wait_for 10 "the left handle where it was dragged" white_at 89 202
picture_at 69 202 || fail "the left handle left behind"
step="edit frame: the open dialog closed over the previews"
click_in '^Edit$' 141 356    # the Overlay page
click_in '^Edit$' 322 386    # the picture's "..." button
wait_for 30 "the picture's open dialog" visible '^Open file$'
xdotool key Escape
wait_for 30 "the picture's open dialog to close" hidden '^Open file$'
wait_for 10 "both previews' pictures" eval 'picture_at 179 172 && picture_at 536 172'
shot edit-frame-dialog-closed
click_in '^Edit$' 650 481    # Cancel
wait_for 30 "the edit window to close" hidden '^Edit$'
step="join: close after the run"
click "${close_button[@]}"
wait_for 60 "the program to end" ended
wait "$pid" || fail "the program ended with code $?"
pid=

# --- 9c. overlays, the whole table: text, picture, both; flip off and on ---
# Each item is edited in the edit window as a user would and the converted
# frame is checked by its pixels: places and colours. The text alone goes
# first, on its own run, as reported (no watermark in the run); then the
# table's other cells, several items to a run. The halves clip: yellow above,
# blue below; the text is black, the watermarks red or magenta.
step="overlays table: the clips"
for t in "solo texto" "texto claro" "marca volteada" "marca tono" "ambos volteados" "ambos"; do
  cp "$halves" "$media/$t.mp4"
done
ffmpeg -v error -nostdin -y -f lavfi -i "color=c=0xFF00FF:s=64x48" -frames:v 1 "$media/magenta.png"
# edit_item <row>: the edit window for the row, on its Crop page.
edit_item() {
  click 300 $((185 + 50 * $1))
  open_window edit_button Edit
  click_in '^Edit$' 40 356
}
edit_flip() { click_in '^Edit$' 42 420; }
# edit_crop <width less> <height less>: the crop area narrowed and lowered
# with the spin buttons (kept at the top left).
edit_crop() {
  local e
  e=$(window_of '^Edit$')
  xdotool mousemove --window "$e" 463 423 click --repeat "$1" --delay 10 1
  xdotool mousemove --window "$e" 673 423 click --repeat "$2" --delay 10 1
}
# edit_adjust: brightness and hue raised on the Adjust page.
edit_adjust() {
  local e
  click_in '^Edit$' 88 356
  e=$(window_of '^Edit$')
  click_in '^Edit$' 42 385
  xdotool mousemove --window "$e" 187 385 mousedown 1 mousemove --window "$e" 196 385 \
    mousemove --window "$e" 205 385 mouseup 1
  click_in '^Edit$' 272 415
  xdotool mousemove --window "$e" 417 415 mousedown 1 mousemove --window "$e" 426 415 \
    mousemove --window "$e" 435 415 mouseup 1
}
# edit_text <text> <x> <y> and edit_picture <file> <x> <y>, on the Overlay page.
edit_text() {
  click_in '^Edit$' 141 356
  click_in '^Edit$' 41 415
  type_into '^Edit$' 200 416 "$1"
  type_into '^Edit$' 445 416 "$2"
  xdotool key Tab
  type_into '^Edit$' 605 416 "$3"
  xdotool key Tab
}
edit_picture() {
  click_in '^Edit$' 141 356
  click_in '^Edit$' 322 386
  wait_for 30 "the picture's open dialog" visible '^Open file$'
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_for 30 "the picture's open dialog to close" hidden '^Open file$'
  type_into '^Edit$' 445 386 "$2"
  xdotool key Tab
  type_into '^Edit$' 605 386 "$3"
  xdotool key Tab
}
close_program() {
  click "${close_button[@]}"
  wait_for 60 "the program to end" ended
  wait "$pid" || fail "the program ended with code $?"
  pid=
}
edit_ok() {
  click_in '^Edit$' 554 481
  wait_for 30 "the edit window to close" hidden '^Edit$' || { shot edit-not-closed; return 1; }
}
# The converted frame at 1 s: dark_in <file> <x> <y> <w> <h> (the text's
# black there), is <file> <x> <y> <test> with r g b set.
dark_in() { (($(ymin "$1" "$2" "$3" "$4" "$5") < 50)); }
clear_in() { (($(ymin "$1" "$2" "$3" "$4" "$5") > 120)); }
is() {
  read -r r g b <<<"$(rgb "$1" "$2" "$3")"
  (($4)) || fail "$1 at $2,$3 is ($r $g $b), not $4"
}
blue='b > r + 60' yellow='r > b + 40' red='r > 200 && g < 60 && b < 60' black='r < 40 && g < 40 && b < 40'
magenta='r > 200 && g < 70 && b > 200'

step="overlays table: the reported steps (text alone, flipped)"
start overlays
add "$media/solo texto.mp4" 0
edit_item 0
edit_flip
edit_text TOP 20 20
shot edit-text-alone-flipped
edit_ok
convert 0
run_ends "Conversion successfully done."
step="overlays table: text alone, flipped"
f="$outdir/solo texto.mp4"
is "$f" 600 90 "$blue"
dark_in "$f" 20 20 30 12 || fail "no text at the top left (as the preview shows it)"
clear_in "$f" 20 326 30 14 || fail "something dark at the bottom left: the text was drawn before the flip"

step="overlays table: text alone; picture alone, flipped, cropped"
add "$media/texto claro.mp4" 1
add "$media/marca volteada.mp4" 2
edit_item 1
edit_adjust
edit_text TEXTO 20 20
edit_ok
edit_item 2
edit_flip
edit_crop 100 40
edit_picture "$media/marca.png" 400 20
shot edit-picture-flipped-cropped
edit_ok
convert 1
run_ends "Conversion successfully done."
step="overlays table: text alone, brighter, hue turned"
f="$outdir/texto claro.mp4"
dark_in "$f" 20 20 30 12 || fail "the text is not black at the top left: the adjustments tinted it"
clear_in "$f" 20 326 30 14 || fail "something dark at the bottom left"
step="overlays table: picture alone, flipped, cropped"
# Cropped to 540 x 320 at the top left of the upright picture (as the source
# preview marks it), bands of 14 beside it (568 x 320), scaled to 640 x 360.
# On the flipped frame those rows are 40..360: a point x,y of the flipped
# frame lands at ((x + 14) x 640 / 568, (y - 40) x 9 / 8). The blue half ends
# at 157, the red picture (rows 20..68) at 31.
f="$outdir/marca volteada.mp4"
is "$f" 354 101 "$blue"
is "$f" 354 180 "$yellow"
is "$f" 354 304 "$yellow"
is "$f" 487 15 "$red"
is "$f" 487 45 "!($red)"
is "$f" 487 350 "!($red)"
is "$f" 6 180 "$black"
close_program

step="overlays table: picture alone with brightness and hue; both, flipped, padded; both, cropped, brighter"
start overlays2
add "$media/marca tono.mp4" 0
add "$media/ambos volteados.mp4" 1
add "$media/ambos.mp4" 2
edit_item 0
edit_adjust
edit_picture "$media/magenta.png" 400 20
# Played again, the output preview shows the watermark at its own colour.
click_in '^Edit$' 31 325     # Play
preview_magenta() { read -r r g b <<<"$(screen_rgb '^Edit$' 590 105)"; ((r > 200 && g < 70 && b > 200)); }
wait_for 30 "the magenta watermark in the output preview" preview_magenta
read -r pr pg pb <<<"$(screen_rgb '^Edit$' 590 105)"
shot edit-magenta-adjusted
edit_ok
edit_item 1
edit_flip
# 4:3 chosen for the 16:9 picture: bands beside it.
n=$(windows)
click_in '^Edit$' 197 396
wait_for 30 "the aspect list" more_windows "$n"
shot aspect-list
click_in '^Edit$' 160 461   # 4:3
edit_text AMBOS 20 20
edit_picture "$media/marca.png" 400 20
shot edit-both-flipped-padded
edit_ok
edit_item 2
edit_crop 100 40
edit_adjust
edit_text AMBOS 120 60
edit_picture "$media/marca.png" 400 20
shot edit-both-cropped-adjusted
edit_ok
convert 0
run_ends "Conversion successfully done."
step="overlays table: picture alone, brightness and hue"
f="$outdir/marca tono.mp4"
read -r r g b <<<"$(rgb "$f" 432 44)"
echo "magenta watermark with brightness and hue: preview ($pr $pg $pb), output ($r $g $b)"
((${r} - pr < 40 && pr - r < 40 && g - pg < 40 && pg - g < 40 && b - pb < 40 && pb - b < 40)) ||
  fail "the watermark is ($pr $pg $pb) in the preview but ($r $g $b) in the output"
is "$f" 432 44 "$magenta"
lit=$(luma "$f" 0 200 100 100) plain=$(luma "$halves" 0 200 100 100)
awk -v a="$lit" -v b="$plain" 'BEGIN { exit !(a > b + 5) }' || fail "the picture is not brighter ($plain -> $lit)"
step="overlays table: both, flipped, padded"
# 4:3 in the 640 x 360 frame: 854 x 360 with 107 each side, scaled: a point
# x,y of the flipped frame lands at ((x + 107) x 640 / 854, y).
f="$outdir/ambos volteados.mp4"
is "$f" 40 180 "$black"
is "$f" 305 90 "$blue"
is "$f" 305 270 "$yellow"
is "$f" 404 44 "$red"
is "$f" 404 316 "!($red)"
dark_in "$f" 95 20 20 12 || fail "no text at the top left"
clear_in "$f" 95 326 20 14 || fail "something dark at the bottom left"
step="overlays table: both, cropped, brighter"
f="$outdir/ambos.mp4"
is "$f" 487 50 "$red"
dark_in "$f" 151 68 25 12 || fail "no black text at 120,60"
close_program

# --- 7b. open dialog: the files selected after a folder are the ones queued --
# A folder sorts first in the list; c.mp4 clicked first, then the folder,
# then Ctrl-clicks on a.mp4 and b.mp4: Open queues a.mp4 and b.mp4, not c.mp4.
step="open dialog after a folder: start"
sel=$media/seleccion
mkdir -p "$sel/carpeta"
for n in a b c; do clip "$sel/$n.mp4" 1 -s 320x240; done
# (no sound output: a sound driver that cannot be opened)
start seleccion SDL_AUDIODRIVER=no-such-driver
step="open dialog after a folder: c.mp4, the folder, Ctrl+a.mp4, Ctrl+b.mp4, Open"
click "${add_button[@]}"
wait_for 60 "the open dialog" visible '^Open file$'
wait_for 30 "the open dialog to settle" settled_in '^Open file$' 5 60 200 40
home_list=$(area_in '^Open file$' 5 60 200 80)
sel_listed() { [[ "$(area_in '^Open file$' 5 60 200 80)" != "$home_list" ]]; }
xdotool type --delay 20 "$sel/"
xdotool key Return
wait_for 30 "the folder's entries in the list" sel_listed
wait_for 30 "the list to settle" settled_in '^Open file$' 5 60 200 80
# Rows of the list: carpeta, a.mp4, b.mp4, c.mp4.
click_in '^Open file$' 42 119
click_in '^Open file$' 42 68
xdotool keydown ctrl
click_in '^Open file$' 42 85
click_in '^Open file$' 42 102
xdotool keyup ctrl
shot dialog-after-folder
click_in '^Open file$' 415 274
wait_for 60 "the open dialog to close" hidden '^Open file$'
wait_for 120 "a clip in the queue" logged "File added: "
wait_for 120 "the loading window to close" hidden '^Loading Video$'
logged "File added: $sel/a.mp4\$" && logged "File added: $sel/b.mp4\$" ||
  fail "not a.mp4 and b.mp4 queued: $(grep 'File added' "$log")"
! logged "c\.mp4" || fail "c.mp4, clicked before the folder, was queued"
shot queue-after-folder
# Play on a song with no sound output to play it on: a plain message, no
# error report. (The third row, and the preview's Play button: places as in
# step 11.)
step="open dialog after a folder: a song without a sound output"
add "$song" 2
click 300 285
click 507 607
wait_for 30 "the message about the sound output" visible '^Error$'
shot no-sound-output
hidden '^Error!$' || fail "an error report for a song without a sound output"
logged "no sound output could be opened" || fail "no events-log line about the sound output"
xdotool key Return
wait_for 30 "the message to close" hidden '^Error$'
close_program

# --- 8b. join mode and sound: a silent part first; no half-done join mode ----
step="join sound: start"
start joins
add "$mute" 0
add "$part_two" 1
add "$pick/a.mp4" 2
step="join sound: Join All with nothing checked"
check_box 0
check_box 1
check_box 2
# The pointer stands on the button, away from the rows, before and after.
hover "${join_button[@]}"
wait_for 30 "the rows unchecked" settled 20 160 840 150
before=$(area 20 160 840 150)
click "${join_button[@]}"
wait_for 30 "the message to check the clips first" visible '^Information$'
shot join-nothing-checked
! visible '^Confirm$' || fail "Join All asked with nothing checked"
xdotool key Return
wait_for 30 "the message to close" hidden '^Information$'
wait_for 30 "the rows to settle" settled 20 160 840 150
same 20 160 840 150 || fail "Join All with nothing checked changed the rows"
step="join sound: the three checked, Join All"
check_box 0
check_box 1
check_box 2
click "${join_button[@]}"
wait_for 30 "the question about joining" visible '^Confirm$'
xdotool key Return
wait_for 30 "the question to close" hidden '^Confirm$'
step="join sound: a clip added in join mode"
add "$part_one" 3
shot join-mode-added
step="join sound: MKV for the fourth row while it is out of the join"
check_box 3
click 300 335
pick_mkv "" 3
check_box 3
shot join-mode-mkv-outside
# sound_level <file> <from> <to>: the loudest sample (dB) of the first sound
# stream between two times; -inf for digital silence.
sound_level() {
  ffmpeg -v info -nostdin -ss "$2" -t "$(awk -v a="$2" -v b="$3" 'BEGIN { print b - a }')" -i "$1" -map 0:a:0 \
    -af volumedetect -f null - 2>&1 | awk '/max_volume:/ { print $(NF - 1) }'
}
quiet() { [[ "$1" == -inf ]] || awk -v v="$1" 'BEGIN { exit !(v < -80) }'; }
loud() { [[ "$1" != -inf && -n "$1" ]] && awk -v v="$1" 'BEGIN { exit !(v > -30) }'; }
# joined_sound <file>: 2 s silent, then 3 + 3 + 4 s with a tone.
joined_sound() {
  local file=$1 duration
  [[ "$(ffprobe -v error -select_streams a -show_entries stream=codec_type -of csv=p=0 "$file")" == audio ]] ||
    fail "no sound stream in \"$file\""
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
  near "$duration" 12 0.3 || fail "\"$file\" lasts $duration s, not the parts' 12 s"
  quiet "$(sound_level "$file" 0.2 1.8)" || fail "no silence where the silent clip is: $(sound_level "$file" 0.2 1.8) dB"
  loud "$(sound_level "$file" 2.3 4.7)" || fail "no tone in the second part: $(sound_level "$file" 2.3 4.7) dB"
  loud "$(sound_level "$file" 8.3 11.7)" || fail "no tone in the last part: $(sound_level "$file" 8.3 11.7) dB"
  plays "$file" || fail "\"$file\" does not play"
}
# join_converts <ext> [again]: Convert; the joined file of that extension
# has the parts' sound and length.
join_converts() {
  convert 0 "${2:-}"
  run_ends "Conversion successfully done."
  shot "join-sound-$1"
  new_output || fail "no joined output"
  [[ "$out" == "$outdir/All Videos Joined in One.$1" ]] || fail "unexpected joined output \"$out\""
  joined_sound "$out"
}
step="join sound: convert to MP4"
join_converts mp4
step="join sound: the same to MPEG-2"
# Checked again, the parts of the converted join leave it for the next join:
# that is another file, which no run has made, so no question to convert
# again.
for r in 0 1 2 3; do check_box "$r"; done
click 300 185
pick_mpeg2
join_converts mpg
step="join sound: Unjoin All"
unjoin_all 3
shot join-sound-unjoined
step="join sound: the added and the silent clip converted on their own"
check_box 0
check_box 3
# Neither has a file of its own after the joined runs: no question to
# convert again.
convert 0
run_ends "Conversion successfully done."
[[ -s "$outdir/parte uno.mkv" ]] || fail "the clip added in join mode is not \"parte uno.mkv\": $(ls "$outdir")"
[[ -s "$outdir/mudo.mp4" ]] || fail "the silent clip is not \"mudo.mp4\": $(ls "$outdir")"
click "${close_button[@]}"
wait_for 60 "the program to end" ended
wait "$pid" || fail "the program ended with code $?"
pid=

# --- 8c. a join whose part fails: the other part says why it was not joined ---
step="join failure: start with a file-size limit"
start joinfail prlimit --fsize=3000000
add "$part_two" 0
add "$long_clip" 1
click "${join_button[@]}"
wait_for 30 "the question about joining" visible '^Confirm$'
xdotool key Return
wait_for 30 "the question to close" hidden '^Confirm$'
step="join failure: convert"
convert 0
wait_for 600 "the message about the part that failed" visible '^Error$'
shot join-part-failed
hidden '^Error!$' || fail "an error report for a file the engine could not write"
xdotool key Return
wait_for 30 "the message to close" hidden '^Error$'
wait_for 120 "the line about the part not joined" logged "Not joined: another part of the join failed."
! logged "Stopped by the user" || fail "a part not joined is said to be stopped by the user"
! logged "Conversion stopped by user" || fail "the run is said to be stopped by the user"
before=$(area $(row 0))
wait_for 60 "the queue to settle" settled $(row 0)
shot join-part-not-joined
[[ ! -e "$outdir/All Videos Joined in One.mp4" ]] || fail "a joined file was written without a part"
click "${close_button[@]}"
wait_for 60 "the program to end" ended
wait "$pid" || fail "the program ended with code $?"
pid=

# --- 10. Spanish; a read-only output folder ------------------------------------
step="Spanish: start"
start es LANG=es_ES.UTF-8
shot main-window-es
step="Spanish: add"
add "$part_one" 0 '^Abrir archivo$'
shot added-es
step="Spanish: Join All with nothing checked"
check_box 0
click "${join_button[@]}"
wait_for 30 "the message to check the clips first" visible '^Información$'
shot join-nothing-checked-es
xdotool key Return
wait_for 30 "the message to close" hidden '^Información$'
check_box 0
step="Spanish: a read-only output folder"
mkdir -p "$locked"
chmod 555 "$locked"
# root writes into a folder without write permission; an immutable one is
# read-only for root too.
if touch "$locked/probe" 2>/dev/null; then
  rm -f "$locked/probe"
  chattr +i "$locked" || fail "no read-only folder can be made here"
fi
type_into '^Tarnello$' "${folder_box[@]}" "$locked"
xdotool key Tab
before=$(area 20 160 840 50)  # the whole row, its status too
mark=$(wc -l <"$log")
click "${convert_button[@]}"
wait_for 60 "the message about the folder" visible '^Error$'
shot read-only-message-es
! visible '^¡Error!$' || fail "the error report window shows"
logged "No se puede escribir en la carpeta de salida: \"$locked\"" || fail "no Spanish events-log line naming the folder"
xdotool key Return
wait_for 30 "the message to close" hidden '^Error$'
wait_for 30 "the row saying it failed" changed 20 160 840 50
shot read-only-row-es
[[ -z "$(ls -A "$locked")" ]] || fail "something was written into the read-only folder"
step="Spanish: a queued clip deleted from disk"
gone="$media/se irá.mp4"
cp "$part_two" "$gone"
add "$gone" 1 '^Abrir archivo$'
rm "$gone"
type_into '^Tarnello$' "${folder_box[@]}" "$outdir"
xdotool key Tab
touch "$work/before-run"
mark=$(wc -l <"$log")
click "${convert_button[@]}"
wait_for 60 "the message about the clip" visible '^Error$'
shot gone-message-es
logged "Archivo de origen inexistente o ilegible: \"$gone\"" || fail "no Spanish events-log line naming the clip"
xdotool key Return
wait_for 30 "the message to close" hidden '^Error$'
wait_for 120 "the other clip converted" eval 'new_output && readable "$out"'
before=$(area $(row 1))
wait_for 60 "the queue to settle" settled $(row 1)
shot gone-after-es
[[ "$out" == "$outdir/parte uno.mp4" ]] || fail "unexpected output \"$out\""
plays "$out" || fail "the other clip's output does not play"
step="Spanish: record a part of the screen"
# A picture of known colour and place: a green 200 x 100 window at (300, 860),
# below the main window.
ffplay -v error -f lavfi -i "color=c=0x00C000:s=200x100:r=5" -left 300 -top 860 -noborder -an \
  -window_title green >/dev/null 2>&1 &
player=$!
wait_for 30 "the green window" eval 'xwininfo -name green >/dev/null 2>&1'
click 221 93
wait_for 30 "the record window" visible '^Grabar vídeo$'
n=$(windows)
click_in '^Grabar vídeo$' 160 79
wait_for 30 "the source list" more_windows "$n"
shot record-list-es
click_in '^Grabar vídeo$' 90 123  # "Escritorio (parte de la pantalla)", in front of the window
wait_for 30 "the list to close" test "$(windows)" -le "$n"
mark=$(wc -l <"$log")
click_in '^Grabar vídeo$' 200 236
wait_for 30 "the selection window" visible '^Select Area$'
# 301 x 201 from (250, 810): 300 x 200 there are recorded.
xdotool mousemove 250 810 mousedown 1 mousemove 400 900 mousemove 551 1011
shot record-area-es
xdotool mouseup 1
wait_for 30 "the selection window to close" hidden '^Select Area$'
wait_for 30 "the recording to start" recording_cue 248 900
xdotool key ctrl+alt+d
wait_for 60 "the recording in the queue" logged "File added: .*Grabación"
kill "$player" 2>/dev/null || true
player=
recording=$(ls -t "$outdir"/Grabación*.mp4 | head -n1)
[[ "$(size_of "$recording")" == 300x200 ]] || fail "the recording is $(size_of "$recording"), not 300x200"
# pixel <x> <y>: "r g b" of the recording's last frame.
pixel() {
  ffmpeg -v error -nostdin -sseof -0.5 -i "$recording" -frames:v 1 -vf "crop=1:1:$1:$2" -f rawvideo \
    -pix_fmt rgb24 - | od -An -tu1
}
green_at() { read -r r g b <<<"$(pixel "$1" "$2")"; ((r < 50 && g > 150 && b < 50)); }
black_at() { read -r r g b <<<"$(pixel "$1" "$2")"; ((r < 40 && g < 40 && b < 40)); }
# The green window begins at (50, 50) of the picture and ends at (250, 150).
green_at 53 53 && green_at 246 146 || fail "no green where the window was recorded"
black_at 46 100 && black_at 150 46 && black_at 254 100 && black_at 150 154 || fail "the green is not in its place"
click "${close_button[@]}"
wait_for 60 "the program to end" ended
wait "$pid" || fail "the program ended with code $?"
pid=

# --- 11. windows: the command line, snapshots, Esc on the area selection -----
step="windows: a clip and a missing name on the command line"
# Two clips of one colour each: a snapshot's colour tells whose picture it is.
red="$media/rojo.mp4"
blue="$media/azul.mp4"
for c in red:rojo blue:azul; do
  ffmpeg -v error -nostdin -y -f lavfi -i "color=c=${c%%:*}:s=320x240:r=25" -f lavfi -i sine -t 8 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$media/${c#*:}.mp4"
done
missing="$media/no hay tal.mp4"
# click_message_ok <window>: the message's one button, in the middle of its
# bottom row.
click_message_ok() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$(window_of "$1")")"
  click_in "$1" $((WIDTH / 2)) $((HEIGHT - 28))
}
start win SDL_AUDIODRIVER=dummy -- "$red" "$missing"
wait_for 60 "the message about the missing file" visible '^Information$'
shot missing-file-message
logged "The file does not exist: $missing" || fail "no events-log line naming the missing file"
before=$(area $(row 0))
xdotool key Return
wait_for 30 "the message to close" hidden '^Information$'
wait_for 120 "the clip from the command line in the queue" changed $(row 0)
wait_for 120 "the loading window to close" hidden '^Loading Video$'
add "$blue" 1
step="windows: a snapshot after the selection moved on"
shots_dir=$home/Documents/Tarnello/Tarnello/Snapshots
# Places of the preview's controls in the main window's stored layout.
preview=(510 440 220 120) play_button=(507 607) stop_button=(533 607) camera_button=(555 607)
# snapshot_of <row>: the picture of the paused preview of another row, taken
# with that row selected; its file's name is printed.
rowclick() { click 300 $((185 + 50 * $1)); }
new_snapshot() {
  local n=$1
  wait_for 30 "a new snapshot" eval '(($(ls "$shots_dir" | wc -l) > n))'
  ls -t "$shots_dir" | head -n1
}
mean_rgb() { ffmpeg -v error -nostdin -i "$1" -vf "scale=1:1,format=rgb24" -f rawvideo -pix_fmt rgb24 - | od -An -tu1; }
is_red() { read -r r g b <<<"$(mean_rgb "$1")"; ((r > 180 && g < 60 && b < 60)); }
is_blue() { read -r r g b <<<"$(mean_rgb "$1")"; ((r < 60 && g < 60 && b > 180)); }
rowclick 0
before=$(area "${preview[@]}")
click "${play_button[@]}"
wait_for 60 "the red clip in the preview" changed "${preview[@]}"
click "${play_button[@]}"  # the pause button lies on the play button
wait_for 30 "the paused preview" settled "${preview[@]}"
rowclick 1
n=$(ls "$shots_dir" | wc -l)
click "${camera_button[@]}"
first=$(new_snapshot "$n")
shot snapshot-after-moving-on
[[ "$first" == rojo_1.jpg ]] || fail "the snapshot of the red clip is named \"$first\""
is_red "$shots_dir/$first" || fail "\"$first\" does not hold the red clip's picture"
# The same picture taken with its own row selected: the same bytes.
rowclick 0
n=$(ls "$shots_dir" | wc -l)
click "${camera_button[@]}"
second=$(new_snapshot "$n")
[[ "$second" == rojo_2.jpg ]] || fail "the second snapshot is named \"$second\""
cmp -s "$shots_dir/$first" "$shots_dir/$second" || fail "the two snapshots of the red clip differ"
# And the blue clip's own snapshot holds blue (the number counts every
# snapshot of the run).
click "${stop_button[@]}"
rowclick 1
before=$(area "${preview[@]}")
click "${play_button[@]}"
wait_for 60 "the blue clip in the preview" changed "${preview[@]}"
n=$(ls "$shots_dir" | wc -l)
click "${camera_button[@]}"
third=$(new_snapshot "$n")
[[ "$third" == azul_3.jpg ]] || fail "the blue clip's snapshot is named \"$third\""
is_blue "$shots_dir/$third" || fail "\"$third\" does not hold the blue clip's picture"
click "${stop_button[@]}"
step="windows: Esc on the area selection"
temp=$home/Documents/Tarnello/Tarnello/Temp
# escape_area <picture>: Record, part of the screen, Record, Esc on the
# selection window: nothing is recorded and the Record window comes back.
# record_part_of_screen: Record, "Desktop (part of screen)", Record: the
# selection window shows.
record_part_of_screen() {
  click 221 93
  wait_for 30 "the record window" visible '^Record Video$'
  n=$(windows)
  click_in '^Record Video$' 160 79
  wait_for 30 "the source list" more_windows "$n"
  click_in '^Record Video$' 90 123
  wait_for 30 "the list to close" test "$(windows)" -le "$n"
  click_in '^Record Video$' 200 236
  wait_for 30 "the selection window" visible '^Select Area$'
}
escape_area() {
  local recordings added
  recordings=$(ls "$temp" | grep -c '\.mp4$' || true)
  added=$(grep -c "^events: .*File added" "$log" || true)
  record_part_of_screen
  xdotool key Escape
  wait_for 30 "the selection window to close" hidden '^Select Area$'
  wait_for 30 "the record window back" visible '^Record Video$'
  wait_for 30 "the record window to settle" settled_in '^Record Video$' 0 0 300 200
  shot "$1"
  (($(ls "$temp" | grep -c '\.mp4$' || true) == recordings)) || fail "Esc started a recording"
  (($(grep -c "^events: .*File added" "$log" || true) == added)) || fail "Esc queued a recording"
  visible '^Tarnello$' || fail "the main window did not come back"
  xdotool key Escape  # Cancel on the Record window
  wait_for 30 "the record window to close" hidden '^Record Video$'
}
escape_area esc-area-fresh
# A rectangle drawn and recorded, then Esc again: not that area once more.
mark=$(wc -l <"$log")
record_part_of_screen
xdotool mousemove 200 200 mousedown 1 mousemove 300 260 mousemove 401 321 mouseup 1
wait_for 30 "the selection window to close" hidden '^Select Area$'
wait_for 30 "the recording to start" recording_cue 198 250
xdotool key ctrl+alt+d
wait_for 60 "the recording in the queue" logged "File added: .*Record"
wait_for 30 "the record window to close" hidden '^Record Video$'
escape_area esc-area-after-drag
click "${close_button[@]}"
wait_for 60 "the program to end" ended
wait "$pid" || fail "the program ended with code $?"
pid=
# A song without a cover plays in the preview (through SDL's dummy sound
# driver): the preview draws its spectrum on and on, and the program lives.
step="windows: a song plays in the preview"
start song SDL_AUDIODRIVER=dummy -- "$song"
wait_for 120 "the song in the queue" logged "File added: $song"
wait_for 120 "the loading window to close" hidden '^Loading Video$'
rowclick 0
before=$(area "${preview[@]}")
click "${play_button[@]}"
wait_for 30 "the song's spectrum in the preview" changed "${preview[@]}"
before=$(area "${preview[@]}")
wait_for 30 "the spectrum moving on" changed "${preview[@]}"
running || fail "the program ended playing a song"
shot song-playing
! logged "no sound output" || fail "no sound output for the song: $(grep 'sound output' "$log")"
click "${stop_button[@]}"
close_program
step="windows: the missing name said in Spanish"
start win-es LANG=es_ES.UTF-8 SDL_AUDIODRIVER=no-such-driver -- "$missing" "$song"
wait_for 60 "the message about the missing file" visible '^Información$'
shot missing-file-message-es
logged "El archivo no existe: $missing" || fail "no Spanish events-log line naming the missing file"
before=$(area $(row 0))
click_message_ok '^Información$'
wait_for 30 "the message to close" hidden '^Información$'
step="windows: a song without a sound output, said in Spanish"
wait_for 120 "the song in the queue" changed $(row 0)
wait_for 120 "the loading window to close" hidden '^Cargando vídeo$'
rowclick 0
click "${play_button[@]}"
wait_for 30 "the message about the sound output" visible '^Error$'
shot no-sound-output-es
hidden '^¡Error!$' || fail "an error report for a song without a sound output"
xdotool key Return
wait_for 30 "the message to close" hidden '^Error$'
click "${close_button[@]}"
wait_for 60 "the program to end" ended
wait "$pid" || fail "the program ended with code $?"
pid=

# --- 12. under a window manager: the queue after the start's two messages ----
step="window manager: openbox"
wm_home=$work/openbox-home
mkdir -p "$wm_home"
# openbox's own settings, not the user's.
HOME="$wm_home" XDG_CONFIG_HOME="$wm_home/config" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
wait_for 30 "the window manager" eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
step="window manager: a folder of clips"
folder=$media/cola
mkdir -p "$folder"
clip "$folder/mi vídeo ñ.mp4" 2 -s 320x240
clip "$folder/otro clip é.mp4" 2 -s 320x240
clip "$folder/small.avi" 2 -s 160x120 -c:v mpeg4 -c:a mp3
echo "no video here" >"$folder/notavideo.mp4"
# coloured <x> <y> <w> <h>: how many pixels of a part of the main window
# are strongly coloured (the clips' test pattern; the getting-started card
# and an empty grid are greys).
coloured() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$win")"
  "$grab" $((X + $1)) $((Y + $2)) "$3" "$4" | od -An -v -tu1 -w3 | awk '{ hi = $1; lo = $1; for (i = 2; i <= 3; i++) { if ($i > hi) hi = $i; if ($i < lo) lo = $i }
      if (hi - lo > 100) n++ } END { print n + 0 }'
}
# The three rows show their clips' pictures (a quarter of the thumbnail
# cell at least).
rows_painted() {
  local r
  for r in 0 1 2; do
    (($(coloured 50 $((165 + 50 * r)) 50 40) > 500)) || return 1
  done
}
message='^(Information|Información)$' loading='^(Loading Video|Cargando vídeo)$'
here=$PWD
for n in 1 2 3 4 5; do
  lang=en_US.UTF-8
  ((n % 2)) || lang=es_ES.UTF-8
  step="window manager: start $n ($lang), two messages"
  xdotool mousemove 5 5  # over no window of the program
  cd "$folder"
  start "wm-$n" LANG="$lang" -- "mi vídeo ñ.mp4" "otro clip é.mp4" "$folder/small.avi" nothere.mp4 notavideo.mp4
  cd "$here"
  # The message about the missing name comes first; the loading window
  # follows once it has closed and stays until the second message, about
  # the file that is no video, is answered.
  wait_for 120 "the message about the missing file" visible "$message"
  xdotool key Return
  wait_for 120 "the loading window" visible "$loading"
  wait_for 120 "the message about the file that is no video" visible "$message"
  xdotool key Return
  wait_for 120 "the loading window to close" hidden "$loading"
  wait_for 30 "the message to close" hidden "$message"
  step="window manager: start $n ($lang), the queue's rows"
  wait_for 30 "the three rows with their pictures" rows_painted || { shot "wm-queue-$n"; false; }
  ((n > 2)) || shot "wm-queue-$lang"
  ! grep -m1 "X error" "$log" || fail "an X error was printed"
  click "${close_button[@]}"
  wait_for 60 "the program to end" ended
  wait "$pid" || fail "the program ended with code $?"
  pid=
done
kill "$wm"
wm=

step="done"
echo "end to end: passed (pictures in $work)"
