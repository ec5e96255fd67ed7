#!/usr/bin/env bash
# Builds everything and runs every test under Wine in virtual displays; non-zero on any failure.
# The tests run side by side in shards (tools/env.sh), each with a prefix, display and wineserver
# of its own. Extra arguments go to ctest; -j1 runs them one at a time.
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
shards=$(shard_count "$@")
# The build's own prefix serves the tests' discovery (and the run, benchmark and screenshot commands).
prepare_prefix
prepare_shards "$shards"
trap stop_started EXIT
start_virtual_display
start_wineserver
start_shards "$shards"
export ORVANTA_SHARDS_DIR=$SHARDS_DIR
# tools/wine-exec keeps Wine's error messages of each test, and shows them when it fails.
unset WINEDEBUG
ctest --test-dir "$BUILD" --output-on-failure --timeout 180 -j "$shards" \
    --resource-spec-file "$SHARDS_DIR/resources.json" "$@"
