#!/usr/bin/env bash
# Saves PNGs of the program's windows into build/screenshots/, for a person to look at.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
install_missing_packages
build_all
prepare_prefix
trap stop_started EXIT
start_virtual_display
start_wineserver
out="$BUILD/screenshots"
mkdir -p "$out"

wait_window() {
    local id=""
    for _ in $(seq 200); do
        id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

shoot() {  # caption, file name
    local id
    id=$(wait_window "$1") || { log "no window '$1'"; return 1; }
    sleep 0.4
    import -window "$id" "$out/$2"
    log "saved $out/$2"
}

wine "$BUILD/bin/Calendar.exe" & calendar=$!
shoot "calendar Program" calendar.png
kill "$calendar" 2>/dev/null || true

wine "$BUILD/bin/Calendar.exe" -2026 12 24 18:00:00 -Buy bread and milk - the good one & alert=$!
shoot "orvanta Notification Alert" alert.png
kill "$alert" 2>/dev/null || true

# The dialogs the calendar opens, driven by the test program's screenshot cases when present.
SCREENSHOT_DIR=$(winepath -w "$out") wine "$BUILD/bin/calendar_tests.exe" --gtest_filter='Screenshot.*' >/dev/null 2>&1 || true
for bmp in "$out"/*.bmp; do
    [ -e "$bmp" ] || continue
    convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp" && log "saved ${bmp%.bmp}.png"
done
