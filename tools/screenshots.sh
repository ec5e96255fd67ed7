#!/usr/bin/env bash
# Saves PNGs of every window of the program at 96, 144 and 192 DPI (100, 150 and 200 %) into
# build/screenshots/<dpi>/, for a person to look at. SCREENSHOT_DPIS="120 168" takes others.
# The pictures are taken by tools/screenshots/screenshots.cpp, which opens each window as a user
# would. The DPI is Wine's LogPixels setting in the test prefix; it is put back afterwards.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
install_missing_packages
build_all Calendar calendar_chm screenshots
prepare_prefix
out="$BUILD/screenshots"
desktop='HKCU\Control Panel\Desktop'

# Wine reads the DPI when its processes start: the wineserver and everything it ran are ended
# before and after the change.
set_logpixels() {  # value, or "" to remove it
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
    if [ -n "$1" ]; then
        wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    else
        wine reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1 || true
    fi
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
}

# 200 % makes the calendar about 1400 pixels wide.
export XVFB_SCREEN=2560x1600x24
start_virtual_display
saved=$(wine reg query "$desktop" /v LogPixels 2>/dev/null | awk '/LogPixels/ {print $3}' | tr -d '\r') || true
[ -n "$saved" ] && saved=$((saved))
restore() {
    set_logpixels "$saved"
    stop_started
}
trap restore EXIT

failed=0
for dpi in ${SCREENSHOT_DPIS:-96 144 192}; do
    set_logpixels "$dpi"
    start_wineserver
    mkdir -p "$out/$dpi"
    rm -f "$out/$dpi"/*.bmp "$out/$dpi"/*.png
    wine "$BUILD/bin/screenshots.exe" "$(winepath -w "$out/$dpi")" || failed=1
    for bmp in "$out/$dpi"/*.bmp; do
        [ -e "$bmp" ] || continue
        convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
    done
    log "$dpi DPI: $(cd "$out/$dpi" && ls *.png 2>/dev/null | tr '\n' ' ')in $out/$dpi"
done
exit $failed
