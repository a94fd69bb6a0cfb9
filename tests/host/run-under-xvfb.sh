#!/usr/bin/env bash
# Runs a command against a private Xvfb display and stops that server when the
# command ends, whether it passes, fails, crashes or is interrupted.
#   run-under-xvfb.sh <command> [arguments...]
# The exit status is the command's.
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 <command> [arguments...]" >&2
    exit 2
fi

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "run-under-xvfb: Xvfb is missing (Debian package: xvfb)" >&2
    exit 1
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/halvorine-xvfb.XXXXXX")
xvfb_pid=""
command_pid=""
command_group=""

cleanup() {
    if [[ -n "$command_pid" ]]; then
        kill -TERM "$command_pid" 2>/dev/null || true
        wait "$command_pid" 2>/dev/null || true
    fi
    # Helpers the command started (the web view's engine processes) stay in its
    # group and would outlive a command that crashed or was stopped.
    if [[ -n "$command_group" ]]; then
        kill -TERM -- "-$command_group" 2>/dev/null || true
    fi
    if [[ -n "$xvfb_pid" ]]; then
        # The server leads its own process group, so this reaches it and nothing else.
        kill -TERM -- "-$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# -displayfd lets the server pick a free display itself and report it once it
# accepts connections, so parallel runs never race for a display number.
mkfifo "$workdir/display"
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!

display=""
if ! read -r -t 20 display <"$workdir/display" || [[ -z "$display" ]]; then
    echo "run-under-xvfb: Xvfb did not start:" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
fi

# In the background so that a signal to this script is handled at once rather
# than after the command returns.
status=0
DISPLAY=":$display" WAYLAND_DISPLAY="" setsid "$@" &
command_pid=$!
command_group=$command_pid
wait "$command_pid" || status=$?
command_pid=""
exit "$status"
