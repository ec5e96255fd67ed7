#!/usr/bin/env bash
# Benchmark: start-up, footprint and registration of Calendar.exe beside floor programs built like
# it (one MessageBox; one MessageBox with its manifest and common-controls initialisation; its
# IDD_CALENDAR template as a dialog that does nothing else) and a VBScript MsgBox run by wscript,
# all under Wine with one persistent wineserver. Prints a table of medians with min and max, the
# ratios, and the paired ratios of each mode to its floor; writes the same figures to
# build/bench/results.json. Start-up is timed to the window being visible, looked for every
# millisecond; the time to idle (WaitForInputIdle) is reported apart. Figures only: the goals are
# reported, never enforced.
# Environment: BENCH_RUNS (counted start-up runs of each program, default 61: the median of the
# paired ratios settles to about a hundredth only with that many), BENCH_WARMUP (default 2),
# BENCH_REGISTRATION_RUNS (counted runs of each registration and Pending Alerts row, default 15),
# BENCH_STARTUP_ONLY=1 (the start-up rounds and the footprint alone).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
install_missing_packages
install_powershell
build_all
cmake --build "$BUILD" -j "$(nproc)" --target bench_driver bench_floor bench_floor_manifest bench_floor_template
prepare_prefix
trap stop_started EXIT
start_virtual_display
start_wineserver
out="$BUILD/bench"
mkdir -p "$out/work"
win() { winepath -w "$1"; }
wine "$out/bin/bench_driver.exe" \
    --calendar "$(win "$BUILD/bin/Calendar.exe")" \
    --floor "$(win "$out/bin/floor.exe")" \
    --manifest-floor "$(win "$out/bin/floor_manifest.exe")" \
    --template-floor "$(win "$out/bin/floor_template.exe")" \
    --taskstub "$(win "$BUILD/bin/taskstub.dll")" \
    --work "$(win "$out/work")" \
    --out "$(win "$out/results.json")" \
    --runs "${BENCH_RUNS:-61}" --warmup "${BENCH_WARMUP:-2}" \
    --registration-runs "${BENCH_REGISTRATION_RUNS:-15}" \
    --startup-only "${BENCH_STARTUP_ONLY:-0}"
