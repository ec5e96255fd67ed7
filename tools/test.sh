#!/usr/bin/env bash
# Builds everything and runs every test under Wine in a virtual display; non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
# The second compiler that builds the program.
PACKAGES+=(clang lld)
install_missing_packages
install_powershell
install_windows_sdk_tools
# Warnings in the program's own code fail the test command.
CONFIGURE_OPTIONS=(-DCALENDAR_WERROR=ON)
build_all
build_with_clang
prepare_prefix
trap stop_started EXIT
start_virtual_display
start_wineserver
ctest --test-dir "$BUILD" --output-on-failure --timeout 180 "$@"
