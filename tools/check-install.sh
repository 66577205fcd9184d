#!/usr/bin/env bash
# Installs a built tree into a temporary prefix as a desktop program would be
# installed, checks what landed where (program, data, skin, desktop entry,
# icons), then starts the installed program by name from another folder on a
# virtual X display of its own and checks that its main window shows the
# skin (a dark window, not the built-in light look); closed with its
# caption's close button, it must end cleanly.
#
#   tools/check-install.sh BUILD_TREE [WORK_FOLDER]
# Needs Xvfb, xdotool, ffmpeg (x11grab) and desktop-file-validate.
set -euo pipefail
build=$(cd "${1:?usage: check-install.sh BUILD_TREE [WORK_FOLDER]}" && pwd)
work=${2:-$(mktemp -d /tmp/tarnello-install.XXXXXX)}
rm -rf "$work/prefix" "$work/home" "$work/elsewhere"
mkdir -p "$work/home" "$work/elsewhere"
prefix=$work/prefix

fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

for f in bin/tarnello lib/tarnello/tarnello lib/tarnello/tarnello.res lib/tarnello/skin-new/skin.ini \
         lib/tarnello/languages/transl.dat lib/tarnello/pictures \
         lib/tarnello/tarnello-profiles share/applications/tarnello.desktop; do
  [[ -e "$prefix/$f" ]] || fail "$f is missing"
done
# the resource store the skin reads, as built
cmp -s "$build/tarnello.res" "$prefix/lib/tarnello/tarnello.res" ||
  fail "lib/tarnello/tarnello.res is not the store the build made"
[[ "$(head -c4 "$prefix/lib/tarnello/tarnello.res")" == TRES ]] || fail "lib/tarnello/tarnello.res is not a resource store"
[[ -L "$prefix/bin/tarnello" && "$(readlink "$prefix/bin/tarnello")" != /* ]] ||
  fail "bin/tarnello is not a relative link"
for size in 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/tarnello.png
  [[ -s "$icon" ]] || fail "the ${size}x${size} icon is missing"
  got=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$icon")
  [[ "$got" == "$size,$size" ]] || fail "the ${size}x${size} icon is $got"
done
desktop-file-validate "$prefix/share/applications/tarnello.desktop" ||
  fail "the desktop entry does not validate"
grep -qx 'Exec=tarnello %F' "$prefix/share/applications/tarnello.desktop" ||
  fail "the desktop entry does not start the program by name"

# The installed program, started by name from an unrelated folder.
source "$(dirname "$0")/x-display.sh"
start_x_display "$work"

(cd "$work/elsewhere" &&
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config PATH="$prefix/bin:$PATH" \
  TARNELLO_BACKEND=x11 TARNELLO_PRINT_FIRST_PAINT=1 \
  exec tarnello >"$work/program.log" 2>&1) &
pid=$!
for _ in $(seq 600); do
  grep -q "first paint" "$work/program.log" 2>/dev/null && break
  background_ours "$pid" || fail "the installed program ended at once: $(cat "$work/program.log")"
  sleep 0.2
done
grep -q "first paint" "$work/program.log" || fail "the installed program never painted"
sleep 1
win=$(xdotool search --onlyvisible --class Tarnello 2>/dev/null | head -n1)
[[ -n "$win" ]] || fail "no window of the installed program is shown"
ffmpeg -v error -nostdin -y -f x11grab -video_size 1280x1024 -i "$DISPLAY" -frames:v 1 "$work/installed.png"
# The skin is dark: the window's mean colour stays low on every channel.
read -r r g b < <(ffmpeg -v error -nostdin -i "$work/installed.png" -vf scale=1:1 -f rawvideo -pix_fmt rgb24 - |
  od -An -tu1 | tr -s ' ' | sed 's/^ //')
echo "installed program's screen: mean colour $r $g $b ($work/installed.png)"
((r < 110 && g < 110 && b < 110)) || fail "the installed program does not show its dark skin"

# The close button in the main window's stored layout; nothing runs, so the
# window closes without a question and the program ends.
main=$(xdotool search --onlyvisible --name '^Tarnello$' 2>/dev/null | head -n1)
[[ -n "$main" ]] || fail "the installed program's main window is not shown"
xdotool mousemove --window "$main" 882 16 click 1
code=
for _ in $(seq 300); do
  if ! background_ours "$pid"; then
    wait "$pid" && code=0 || code=$?
    break
  fi
  sleep 0.2
done
[[ -n "$code" ]] || fail "the installed program did not end when its main window closed"
pid=
[[ "$code" == 0 ]] || fail "the installed program ended with code $code: $(cat "$work/program.log")"
echo "install check: passed"
