#!/usr/bin/env bash
# Builds Calendar.exe and runs it under Wine; arguments go to the program (an alert command line
# such as "-2026 12 24 18:00:00 -Buy bread" opens the alert window).
# On a display it simply runs; without one it runs in a virtual display, saves a screenshot of
# the window, says where, and closes the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
install_missing_packages
build_all Calendar calendar_chm
prepare_prefix
trap stop_started EXIT
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    start_wineserver
    wine "$BUILD/bin/Calendar.exe" "$@"
    exit 0
fi
start_virtual_display
start_wineserver
wine "$BUILD/bin/Calendar.exe" "$@" &
program=$!
caption="calendar Program"
[ $# -gt 0 ] && caption="orvanta Notification Alert"
window=""
for _ in $(seq 200); do
    window=$(xdotool search --name "^$caption\$" 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.05
done
mkdir -p "$BUILD/screenshots"
shot="$BUILD/screenshots/run.png"
if [ -n "$window" ]; then
    sleep 0.5
    import -window "$window" "$shot"
    log "the program ran in a virtual display; screenshot: $shot"
else
    log "no window appeared"
fi
kill "$program" 2>/dev/null || true
