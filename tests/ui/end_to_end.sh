#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The real program on a private X server: the window opens on the demo
# network with a workspace of one folder, a click puts the keyboard in the
# folder tree, the keys select the printer, F6 goes to the job list, the
# first job is picked and paused through the Document menu, and the menu's
# Exit ends the program. What the spooler holds at the end must show the
# job paused.
#   end_to_end.sh PRESSLET [SHOT.png]
set -euo pipefail

presslet=$1
shot=${2:-}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "end_to_end: $tool is not installed"; exit 77; }
done

work=$(mktemp -d /tmp/presslet-e2e-XXXXXX)
xpid=""
ppid_=""
cleanup() {
  [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display nobody uses: Xvfb takes the first free one itself, so that runs
# side by side never share one.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "end_to_end: Xvfb did not start"; exit 1; }
display=":$(head -n1 "$work/display")"
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.05
done
export DISPLAY=$display QT_QPA_PLATFORM=xcb
export PRESSLET_CONFIG_DIR=$work/config XDG_RUNTIME_DIR=$work
export PRESSLET_EXIT_REPORT=$work/report.txt

printf '[Office]\r\nOffice Laser\r\n' >"$work/office.ini"
args=(--spooler demo --traffic 0 --no-splash)
[ -n "$shot" ] && args+=(--screenshot "$shot" --screenshot-delay "${SHOT_DELAY:-2500}" --screenshot-stay)
"$presslet" "${args[@]}" "$work/office.ini" >"$work/presslet.log" 2>&1 &
ppid_=$!

win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Presslet$' | head -n1)
[ -n "$win" ] || { echo "end_to_end: the window did not appear"; cat "$work/presslet.log"; exit 1; }
# No window manager: give the window the keyboard ourselves.
xdotool windowfocus --sync "$win"
# Time for the printers to be opened, also on a busy machine.
sleep 3

# Geometry of the window: the tree lies left, below the title strip.
eval "$(xdotool getwindowgeometry --shell "$win")"
# A click in the tree's empty space below its rows gives it the focus.
xdotool mousemove --window "$win" 60 $((HEIGHT - 120)) click 1
sleep 0.3
# Root, folder, printer.
xdotool key --delay 200 Home Down Down
sleep 1.5
# Into the job list, the first row selected, then Document > Pause.
xdotool key --delay 200 F6 ctrl+Home space
sleep 1
xdotool key --delay 300 alt+d a
sleep 1.5
[ -n "$shot" ] && sleep 2
# File > Exit.
xdotool key --delay 200 alt+f x
for _ in $(seq 100); do
  kill -0 "$ppid_" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$ppid_" 2>/dev/null; then
  echo "end_to_end: the program did not end after File > Exit"
  exit 1
fi
rc=0
wait "$ppid_" || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "end_to_end: the program ended with $rc"
  cat "$work/presslet.log"
  exit 1
fi
ppid_=""

[ -s "$work/report.txt" ] || { echo "end_to_end: no report"; cat "$work/presslet.log"; exit 1; }
line=$(grep -E '#1 +Quarterly report' "$work/report.txt" || true)
echo "job 1: $line"
case "$line" in
  *Paused*) echo "end_to_end: the job was paused through the window" ;;
  *) echo "end_to_end: job 1 is not paused"; cat "$work/report.txt"; exit 1 ;;
esac
