#!/usr/bin/env bash
# Runs a command on a private virtual display. Xvfb picks a free display number itself
# (-displayfd), so several runs on one machine never share or race for a display. -noreset keeps
# the server from regenerating whenever its last client leaves: a test starting at that moment
# would otherwise have its connection refused.
set -uo pipefail

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
xvfb_pid=$!
number=""
read -r -t 30 number <"$fifo"
rm -f "$fifo"
if [ -z "$number" ]; then
    echo "with-display: Xvfb did not start" >&2
    kill "$xvfb_pid" 2>/dev/null
    exit 1
fi
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT
DISPLAY=":$number" "$@"
