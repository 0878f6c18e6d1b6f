#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Pictures of the real program on the demo network, taken on a private X
# server: the main window with the Office folder chosen (and, with a menu
# index, that menu open).
#   docs/make-screenshot.sh OUT.png [SCALE] [MENU]
#     SCALE 1 (default) or 2 (QT_SCALE_FACTOR); MENU a menu-bar index, e.g. 4
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
scale=${2:-1}
menu=${3:--1}
presslet=${PRESSLET:-$top/build/bin/presslet}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "make-screenshot: $tool is needed" >&2; exit 1; }
done
work=$(mktemp -d /tmp/presslet-shot-XXXXXX)
xpid=""
cleanup() { [ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# Xvfb takes the first free display itself.
Xvfb -displayfd 3 -screen 0 $((1400 * scale))x$((900 * scale))x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "make-screenshot: Xvfb did not start" >&2; exit 1; }
display=":$(head -n1 "$work/display")"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
export DISPLAY=$display QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale
export PRESSLET_CONFIG_DIR=$work/config XDG_RUNTIME_DIR=$work
printf '[Office]\r\nOffice Laser\r\nReception Color\r\nDraft Printer\r\nPDF Writer\r\n[ATLAS]\r\n\\\\ATLAS\\Finance\r\n\\\\ATLAS\\Floor1-Laser\r\n\\\\ATLAS\\Floor2-Color\r\n\\\\ATLAS\\Mailroom\r\n' >"$work/workspace.ini"
"$presslet" --spooler demo --no-splash --traffic 2 --screenshot "$out" --screenshot-delay 4000 \
  --screenshot-menu "$menu" "$work/workspace.ini" >"$work/log" 2>&1 &
pid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Presslet$' | head -n1)
xdotool windowfocus --sync "$win"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
# The Office folder: a click in the tree, then root and the first folder.
xdotool mousemove --window "$win" $((60 * scale)) $((HEIGHT - 120 * scale)) click 1
xdotool key --delay 150 Home Down
wait "$pid"
echo "make-screenshot: $out"
