# shellcheck shell=bash
# A private Xvfb display for the scripts that open windows. Source this file, then:
#   xvfb_start [log file]   picks a free display number, starts Xvfb there (-noreset keeps
#                           lock and held-key state between clients; -nolisten tcp keeps
#                           it off the network), waits until the server answers, exports
#                           DISPLAY and XVFB_PID, and stops the server when the script exits
#   xvfb_stop               stops the server now (safe to call twice)
# xvfb_start sets an EXIT trap. A script with more to clean up sets its own trap after
# xvfb_start and calls xvfb_stop from it.

XVFB_PID=""

# The numbers tried start at a random point in 500-899, above the numbers people pick by
# hand, and move on while a number is taken; two scripts that race for the same number
# are sorted out by Xvfb itself (the loser fails to start and the next number is tried).
xvfb_start() {
  local log=${1:-/dev/null}
  local number=$((500 + RANDOM % 400))
  local attempt
  for attempt in $(seq 20); do
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
      number=$((number + 1))
    done
    Xvfb ":$number" -screen 0 1280x1024x24 -noreset -nolisten tcp >>"$log" 2>&1 &
    XVFB_PID=$!
    if _xvfb_wait ":$number"; then
      export DISPLAY=":$number" XVFB_PID
      trap xvfb_stop EXIT
      trap 'exit 130' INT
      trap 'exit 143' TERM
      return 0
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
    number=$((number + 1))
  done
  echo "xvfb_start: no Xvfb display could be started after $attempt attempts (log: $log)" >&2
  return 1
}

# True once the server on display $1 answers; false when it died or stayed silent for 30 s
# (a loaded machine can take that long to start one).
_xvfb_wait() {
  local _
  for _ in $(seq 300); do
    kill -0 "$XVFB_PID" 2>/dev/null || return 1
    xdpyinfo -display "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

xvfb_stop() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}
