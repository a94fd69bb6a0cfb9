#!/usr/bin/env bash
# Starts the Standalone app on the current X display and passes once its window
# shows the meter page: the dials' paper colour covering a good part of the
# screen. The app and everything it started are stopped however this ends.
#   standalone-shows-page.sh <Standalone binary>
set -euo pipefail

app="$1"
workdir=$(mktemp -d "${TMPDIR:-/tmp}/halvorine-standalone.XXXXXX")
app_pid=""

cleanup() {
    if [[ -n "$app_pid" ]]; then
        kill -TERM -- "-$app_pid" 2>/dev/null || true
        sleep 1
        kill -KILL -- "-$app_pid" 2>/dev/null || true
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Its own process group, so that the web view's helper processes go with it.
TMPDIR="$workdir" setsid "$app" >"$workdir/app.log" 2>&1 &
app_pid=$!

for _ in $(seq 1 60); do
    sleep 1
    if ! kill -0 "$app_pid" 2>/dev/null; then
        echo "the Standalone app exited early:" >&2
        cat "$workdir/app.log" >&2
        exit 1
    fi
    import -window root "$workdir/screen.png" 2>/dev/null || continue
    # Share of the screen in the dials' paper colour: the 560 x 360 window on a
    # 1280 x 1024 screen puts it near 6 %; the app's own banners stay below 2 %.
    paper=$(convert "$workdir/screen.png" -fuzz 8% -fill black +opaque '#e9ddbf' -fill white -opaque '#e9ddbf' \
        -colorspace gray -format '%[fx:mean]' info:)
    if awk -v share="$paper" 'BEGIN { exit !(share > 0.03) }'; then
        echo "the page is shown (paper colour on ${paper} of the screen)"
        exit 0
    fi
done

echo "the Standalone window never showed the meter page (paper colour on ${paper:-none} of the screen)" >&2
# What the screen showed tells an unmapped window from a blank page.
if [[ -f "$workdir/screen.png" ]]; then
    kept="${TMPDIR:-/tmp}/halvorine-standalone-last-screen.png"
    cp "$workdir/screen.png" "$kept" && echo "the last screenshot: $kept" >&2
fi
# Which windows exist and which are mapped tells a failed embedding of the web
# engine's window from a view that never drew.
if command -v xwininfo >/dev/null; then
    xwininfo -root -tree >&2 || true
    for window in $(xwininfo -root -tree | grep -o '^ *0x[0-9a-f]*'); do
        echo "$window $(xwininfo -id "$window" | grep 'Map State' | tr -s ' ')" >&2
    done
fi
# What was running tells a web engine that never started from a page that never drew.
ps -o pid=,stat=,etime=,args= -g "$app_pid" >&2 || true
cat "$workdir/app.log" >&2
exit 1
