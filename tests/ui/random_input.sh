#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Random keyboard and mouse input for the real window, on a private X server,
# until the time is up; fails when the sanitizer reports, the program dies,
# or the window stops answering.
#
#   tests/ui/random_input.sh [--backend demo|cups] [--seconds N] [--seed N]
#                            [--queues N] [--keep] [PRESSLET]
#
#   PRESSLET   the program to run (default: build-asan/bin/presslet, the
#              address and undefined-behaviour sanitizer build:
#              cmake --preset asan && cmake --build --preset asan)
#   --backend  demo (default): the simulated network with its traffic;
#              cups: a private cupsd on a loopback port (needs root, cups,
#              cups-client) with --queues queues (default 60), held and
#              pending jobs, and a feed of job and queue changes meanwhile
#   --seconds  how long to send input (default 300)
#   --seed     the input's seed (default: from the clock; printed, so that a
#              run can be repeated with the same input)
#   --keep     keep the run's folder also when it passes
#
# Exit status: 0 passed, 1 a fault was found (the run's folder is kept and
# named: actions.log lists every input sent, sanitizer.* the reports,
# presslet-*.log the program's output, backtrace.txt the threads of a window
# that stopped answering), 2 wrong usage, 77 a tool is missing.
#
# The program runs with its own HOME, XDG folders, working folder and
# settings under the run's folder, a PATH with nothing but the sanitizer's
# symbolizer in it (so no program can be started from it), and, on the demo
# backend, CUPS_SERVER pointing at a port where nothing listens. File
# choosers and the user-tools editor are closed as soon as they appear.
# A File > Exit chosen at random ends the program normally: it is started
# again on the same folders and the run goes on.
set -uo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
backend=demo
seconds=300
seed=""
queues=60
keep=0
presslet=""
while [ $# -gt 0 ]; do
  case "$1" in
  --backend) backend=$2; shift 2 ;;
  --seconds) seconds=$2; shift 2 ;;
  --seed) seed=$2; shift 2 ;;
  --queues) queues=$2; shift 2 ;;
  --keep) keep=1; shift ;;
  -h | --help) sed -n '2,32p' "$0"; exit 0 ;;
  -*) echo "random_input: unknown option $1" >&2; exit 2 ;;
  *) presslet=$1; shift ;;
  esac
done
[ -n "$presslet" ] || presslet=$top/build-asan/bin/presslet
presslet=$(realpath -m "$presslet")
[ -n "$seed" ] || seed=$(( $(date +%s%N) % 1000000007 ))
case "$backend" in demo | cups) ;; *) echo "random_input: --backend demo or cups" >&2; exit 2 ;; esac
[ -x "$presslet" ] || { echo "random_input: $presslet is not built" >&2; exit 77; }
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "random_input: $tool is not installed" >&2; exit 77; }
done
if [ "$backend" = cups ]; then
  for tool in /usr/sbin/cupsd lpadmin lp lpstat; do
    command -v "$tool" >/dev/null || { echo "random_input: $tool is not installed" >&2; exit 77; }
  done
  [ "$(id -u)" = 0 ] || { echo "random_input: a private cupsd needs root" >&2; exit 77; }
fi

work=$(mktemp -d /tmp/presslet-random-XXXXXX)
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/run" "$work/files" "$work/bin"
chmod 700 "$work/run"
xpid="" ; ppid_="" ; feedpid=""
verdict=1
cleanup() {
  [ -n "$feedpid" ] && kill "$feedpid" 2>/dev/null
  if [ -n "$ppid_" ] && kill -0 "$ppid_" 2>/dev/null; then kill -KILL "$ppid_" 2>/dev/null; fi
  [ -d "$work/cupsd" ] && sh "$top/tests/integration/browse-fixture.sh" stop "$work/cupsd" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  if [ "$verdict" = 0 ] && [ "$keep" = 0 ]; then rm -rf "$work"; else echo "random_input: the run's folder is $work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Xvfb takes the first free display itself, so that runs side by side never
# share one.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "random_input: Xvfb did not start" >&2; exit 1; }
display=":$(head -n1 "$work/display")"
for _ in $(seq 200); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done

# The only programs the window can reach: the sanitizer's symbolizers.
for tool in llvm-symbolizer addr2line; do
  p=$(command -v "$tool") && ln -s "$p" "$work/bin/$tool"
done
symbolizer=$(command -v llvm-symbolizer || true)

if [ "$backend" = cups ]; then
  # A private cupsd, its queues on /dev/null, jobs held and pending.
  PRESSLET_OWNER_PID=$$ sh "$top/tests/integration/browse-fixture.sh" cupsd "$work/cupsd" plain \
    || { echo "random_input: the private cupsd did not start" >&2; exit 1; }
  port=$(cat "$work/cupsd/port")
  export CUPS_SERVER=$work/cupsd/cups/cups.sock
  echo "a job of the random-input run" >"$work/job.txt"
  for i in $(seq 1 "$queues"); do
    lpadmin -p "q$i" -E -v file:///dev/null -D "Queue $i" -L "Room $((i % 7))" || exit 1
  done
  # A third of the queues stopped: their released jobs stay pending.
  for i in $(seq 3 3 "$queues"); do cupsdisable "q$i"; done
  for i in $(seq 1 "$queues"); do
    for _ in 1 2; do lp -d "q$i" -H hold -t "held $i" "$work/job.txt" >/dev/null; done
    [ $((i % 3)) = 0 ] && lp -d "q$i" -t "pending $i" "$work/job.txt" >/dev/null
  done
  # Changes while the input runs: jobs come, are held, released, cancelled;
  # queues stop, start and change their description.
  (
    RANDOM=$seed
    while :; do
      q="q$(( RANDOM % queues + 1 ))"
      case $(( RANDOM % 8 )) in
      0 | 1) lp -d "$q" -H hold -t "new $RANDOM" "$work/job.txt" ;;
      2) lp -d "$q" -t "now $RANDOM" "$work/job.txt" ;;
      3) id=$(lpstat -o "$q" 2>/dev/null | awk 'NR==1 {print $1}'); [ -n "$id" ] && lp -i "$id" -H resume ;;
      4) id=$(lpstat -o "$q" 2>/dev/null | awk 'NR==1 {print $1}'); [ -n "$id" ] && lp -i "$id" -H hold ;;
      5) id=$(lpstat -o "$q" 2>/dev/null | awk 'END {print $1}'); [ -n "$id" ] && cancel "$id" ;;
      6) if [ $(( RANDOM % 2 )) = 0 ]; then cupsdisable "$q"; else cupsenable "$q"; fi ;;
      7) lpadmin -p "$q" -D "Queue $q $RANDOM" ;;
      esac
      sleep 0.$(( RANDOM % 9 + 1 ))
    done
  ) >/dev/null 2>&1 &
  feedpid=$!
  spooler=(--spooler "ipp:127.0.0.1:$port")
  server="\\\\127.0.0.1:$port"
  {
    for f in $(seq 0 5); do
      printf '[Floor %s]\r\n' "$f"
      for i in $(seq $((f * 10 + 1)) $((f * 10 + 10))); do
        [ "$i" -le "$queues" ] && printf 'q%s\r\n' "$i"
      done
    done
    printf '[-By server]\r\n%s\\q1\r\n%s\\q2\r\n%s\\q3\r\n' "$server" "$server" "$server"
    printf '[Empty]\r\n'
  } >"$work/files/workspace.ini"
  export CUPS_SERVER="127.0.0.1:$port"
else
  spooler=(--spooler demo --traffic 20)
  printf '[Office]\r\nOffice Laser\r\nReception Color\r\nDraft Printer\r\nPDF Writer\r\n[ATLAS]\r\n\\\\ATLAS\\Finance\r\n\\\\ATLAS\\Floor1-Laser\r\n\\\\ATLAS\\Floor2-Color\r\n\\\\ATLAS\\Mailroom\r\n[-Mixed]\r\nOffice Laser\r\n\\\\ATLAS\\Finance\r\n[Empty]\r\n' \
    >"$work/files/workspace.ini"
  # Nothing listens there: the window reaches no real spooler.
  export CUPS_SERVER=127.0.0.1:9
fi

echo "random_input: $presslet, backend $backend, $seconds s, seed $seed"
export DISPLAY=$display QT_QPA_PLATFORM=xcb
run_env=(env -u PRESSLET_CONFIG_DIR HOME="$work/home" XDG_CONFIG_HOME="$work/config"
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
  PATH="$work/bin"
  ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:log_path=$work/sanitizer${symbolizer:+:external_symbolizer_path=$symbolizer}"
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$work/sanitizer"
  TSAN_OPTIONS="halt_on_error=1:log_path=$work/sanitizer")

reports() { ls "$work"/sanitizer.* 2>/dev/null; }
fail() {
  echo "random_input: FAULT: $*"
  for f in $(reports); do echo "--- $f"; head -n 60 "$f"; done
  tail -n 15 "$work/actions.log" 2>/dev/null | sed 's/^/  input: /'
  exit 1
}

start=$(date +%s)
run=0
while :; do
  left=$(( seconds - ($(date +%s) - start) ))
  [ "$left" -gt 0 ] || break
  run=$((run + 1))
  (cd "$work/files" && exec "${run_env[@]}" "$presslet" "${spooler[@]}" --no-splash workspace.ini) \
    >"$work/presslet-$run.log" 2>&1 &
  ppid_=$!
  python3 "$top/tests/ui/random_input.py" --pid "$ppid_" --seconds "$left" \
    --seed $((seed + run - 1)) --log "$work/actions.log"
  driver=$?
  case "$driver" in
  0)
    # Time is up; the program still runs.
    kill -TERM "$ppid_" 2>/dev/null
    for _ in $(seq 300); do kill -0 "$ppid_" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$ppid_" 2>/dev/null
    wait "$ppid_" 2>/dev/null
    ppid_=""
    [ -z "$(reports)" ] || fail "the sanitizer reported"
    break
    ;;
  3)
    wait "$ppid_"
    rc=$?
    ppid_=""
    [ -z "$(reports)" ] || fail "the sanitizer reported"
    [ "$rc" = 0 ] || { tail -n 30 "$work/presslet-$run.log"; fail "the program died (exit status $rc)"; }
    echo "random_input: the program ended normally (File > Exit at random); started again"
    ;;
  *)
    if command -v gdb >/dev/null; then
      gdb -p "$ppid_" -batch -ex "thread apply all bt 30" >"$work/backtrace.txt" 2>&1
      grep -E '^(Thread|#)' "$work/backtrace.txt" | head -n 80
    fi
    fail "the window stopped answering"
    ;;
  esac
done
[ -z "$(reports)" ] || fail "the sanitizer reported"
echo "random_input: passed: $seconds s of input, $(grep -c . "$work/actions.log") inputs, $run start(s), no report"
verdict=0
exit 0
