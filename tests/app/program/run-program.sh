#!/usr/bin/env bash
# Runs inside xvfb-run: starts the program on the patch, waits for its
# window, takes a screenshot once the canvas has drawn, waits for the test's
# go-ahead and ends the program with Alt+F4.
#   run-program.sh <program> <patch> <work folder> [program options...]
# An empty patch starts the program as a user does, on its default patch.
# Writes into the work folder: window (its id), shot.ppm, stdout, stderr,
# status (the program's exit status), display (the X display and its
# authority file, for a test that works the program's windows meanwhile).
# PROGRAM_PRELOAD, when set, is the program's (only the program's) LD_PRELOAD.
# PROGRAM_HOLD_SECONDS (60 unless set): how long the go-ahead is waited for
# after the screenshot; a test that works the program for longer sets more.
#
# WITH_OPENBOX=1: openbox manages the display's windows from before the
# program starts until it ended, as a user's desktop does.
#
# CLOSE_BY_MENU=1 (the switch): Alt+F4 is a keyboard accelerator of the
# program's command list; where it does not reach Quit, File > Quit is
# chosen with the keyboard instead (Alt+F, Q).
set -u
program=$1 patch=$2 work=$3
shift 3
printf '%s\n%s\n' "${DISPLAY:-}" "${XAUTHORITY:-}" > "$work/display"
manager=
if [ "${WITH_OPENBOX:-0}" = 1 ]; then
  openbox --sm-disable > "$work/openbox.log" 2>&1 &
  manager=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi
if [ -n "${PROGRAM_PRELOAD:-}" ]; then
  LD_PRELOAD=$PROGRAM_PRELOAD "$program" "$@" ${patch:+"$patch"} > "$work/stdout" 2> "$work/stderr" &
else
  "$program" "$@" ${patch:+"$patch"} > "$work/stdout" 2> "$work/stderr" &
fi
pid=$!
# The main window, by its title ("Zentor Trunel [ name ]"), not the splash.
# A search ends with an X error when a window it looks at closes meanwhile
# (the splash): it is made again, within the same minute.
wid=
deadline=$((SECONDS + 60))
while [ -z "$wid" ] && [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2> /dev/null; do
  wid=$(timeout $((deadline - SECONDS)) xdotool search --sync --onlyvisible --name "^Zentor Trunel.*\\[" | head -n 1)
  [ -n "$wid" ] || sleep 0.1
done
echo "$wid" > "$work/window"
if [ -n "$wid" ]; then
  sleep 4
  xdotool getwindowgeometry --shell "$wid" > "$work/geometry"
  import -window root -depth 8 "$work/shot.ppm"
  touch "$work/shot.done"
  for _ in $(seq 1 $((${PROGRAM_HOLD_SECONDS:-60} * 10))); do
    [ -e "$work/close" ] && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  # A window that opens late (an editor) takes the focus: focus and press
  # again while the program runs, a few times.
  for _ in 1 2 3 4 5; do
    timeout 10 xdotool windowfocus --sync "$wid" 2> /dev/null
    xdotool key alt+F4
    for _ in $(seq 1 30); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2> /dev/null || break
  done
  if kill -0 "$pid" 2> /dev/null && [ "${CLOSE_BY_MENU:-0}" = 1 ]; then
    echo "Alt+F4 did not reach Quit; File > Quit instead" >> "$work/notes"
    xdotool key alt+f
    sleep 1
    xdotool key q
  fi
fi
for _ in $(seq 1 300); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2> /dev/null; then
  echo "the program did not end; killed" >> "$work/notes"
  kill -9 "$pid"
fi
wait "$pid"
echo $? > "$work/status"
if [ -n "$manager" ]; then
  kill "$manager" 2> /dev/null
  wait "$manager" 2> /dev/null
fi
