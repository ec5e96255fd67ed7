# Shared set-up for the run, test and screenshot commands; sourced, not run.
# Installs what is missing (Debian packages), builds, prepares the project's own Wine prefix,
# and starts a virtual display and one persistent wineserver for the whole command.

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${BUILD_DIR:-$REPO/build}
export WINEPREFIX=$BUILD/wineprefix
export WINEDEBUG=-all
export WINEARCH=win64
STARTED_PIDS=()
# Wine hands file names and arguments to Linux programs in the locale's encoding.
export LANG=${LANG:-C.UTF-8}
PWSH_VERSION=7.6.9
SDK_BUILD_TOOLS_VERSION=10.0.26100.4654

PACKAGES=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 xvfb xauth
          xdotool imagemagick fonts-wine googletest fp-utils zip unzip)
# The release's installer, signature and package-manager manifests, and their tests.
PACKAGES+=(wixl msitools libfaketime osslsigncode openssl python3-yaml)

log() { echo "[orvanta] $*" >&2; }

install_missing_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    log "these Debian packages are missing and will now be installed with apt-get${sudo:+ through sudo (you are not root)}:"
    log "  ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Real PowerShell 7 for Linux, a .NET tool from NuGet, for the tests that run the scripts it writes.
install_powershell() {
    [ -x "$BUILD/pwsh/pwsh" ] && return 0
    command -v dotnet >/dev/null || { log "the .NET SDK (dotnet) is needed to install PowerShell"; return 1; }
    log "installing PowerShell $PWSH_VERSION into $BUILD/pwsh"
    mkdir -p "$BUILD"
    DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 \
        dotnet tool install PowerShell --version "$PWSH_VERSION" --tool-path "$BUILD/pwsh" >/dev/null
}

# The Windows SDK's build tools (mt.exe, rc.exe), a NuGet package fetched by a throw-away project,
# for the tests that run them under Wine; build/sdk-tools/bin is their folder.
install_windows_sdk_tools() {
    local tools=$BUILD/sdk-tools
    [ -f "$tools/bin/mt.exe" ] && [ -f "$tools/bin/rc.exe" ] && return 0
    command -v dotnet >/dev/null || { log "the .NET SDK (dotnet) is needed to fetch the Windows SDK build tools"; return 1; }
    log "fetching the Windows SDK build tools $SDK_BUILD_TOOLS_VERSION into $tools"
    mkdir -p "$tools/fetch"
    local framework
    framework=net$(dotnet --version | cut -d. -f1).0
    cat >"$tools/fetch/fetch.csproj" <<EOF
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>$framework</TargetFramework></PropertyGroup>
  <ItemGroup>
    <PackageDownload Include="Microsoft.Windows.SDK.BuildTools" Version="[$SDK_BUILD_TOOLS_VERSION]" />
  </ItemGroup>
</Project>
EOF
    DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 \
        dotnet restore "$tools/fetch/fetch.csproj" --packages "$tools/packages" >/dev/null
    local bin
    bin=$(ls -d "$tools"/packages/microsoft.windows.sdk.buildtools/"$SDK_BUILD_TOOLS_VERSION"/bin/*/x64 | tail -n 1)
    ln -sfn "$bin" "$tools/bin"
}

# Builds the given targets, or everything when none are named.

# Options the calling command adds to the configure step (the test command turns warnings in the
# program's own code into errors). Options not given keep the value the build folder has.
CONFIGURE_OPTIONS=()

# Configures with the cross-build preset (CMakePresets.json) and builds the given targets, or
# everything when none are named. The configure output goes to build/configure.log and is shown
# when the configure fails.
build_all() {
    mkdir -p "$BUILD"
    local configure_log="$BUILD/configure.log"
    if ! (cd "$REPO" && cmake --preset mingw-cross -B "$BUILD" "${CONFIGURE_OPTIONS[@]}") >"$configure_log" 2>&1; then
        cat "$configure_log" >&2
        log "configure failed; its output is above and in $configure_log"
        return 1
    fi
    local targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build "$BUILD" -j "$(nproc)" "${targets[@]}"
}

# Builds Calendar.exe (the program, not the tests) a second time, with clang and lld (the
# clang-mingw preset), warnings as errors, into build/clang.
build_with_clang() {
    local clang_build=$BUILD/clang
    mkdir -p "$clang_build"
    local configure_log="$clang_build/configure.log"
    if ! (cd "$REPO" && cmake --preset clang-mingw -B "$clang_build" -DCALENDAR_WERROR=ON -DCALENDAR_BUILD_TESTS=OFF) \
        >"$configure_log" 2>&1; then
        cat "$configure_log" >&2
        log "configure with clang failed; its output is above and in $configure_log"
        return 1
    fi
    cmake --build "$clang_build" -j "$(nproc)" --target Calendar
}

# The prefix is created once and reused. Managed=N must be set before explorer first starts:
# without a window manager every hide of a managed window otherwise waits about two seconds.
prepare_prefix() {
    [ -f "$WINEPREFIX/.orvanta-ready-3" ] && { add_symbol_font; return 0; }
    log "creating Wine prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # Its messages are kept in the prefix and shown when it fails.
    if ! WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=err+all wine wineboot -i >"$WINEPREFIX/wineboot.log" 2>&1; then
        tail -n 40 "$WINEPREFIX/wineboot.log" >&2
        log "wineboot failed for $WINEPREFIX; its messages are above and in $WINEPREFIX/wineboot.log"
        return 1
    fi
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
        { log "could not set Managed=N in $WINEPREFIX"; return 1; }
    # A crashing program must end at once with its crash code, not wait in the debugger for someone
    # to attach, nor in Wine's crash dialog until the test's time is up.
    wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 ||
        { log "could not remove the debugger of $WINEPREFIX"; return 1; }
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
        { log "could not set ShowCrashDialog=0 in $WINEPREFIX"; return 1; }
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.orvanta-ready-3"
    add_symbol_font
}

# Wine draws the caption buttons, the split button's arrow and the check marks with glyphs of the
# Marlett font, as Windows does. It finds fonts in the prefix's Fonts folder, not in the folder of
# fonts-wine: without a copy there it draws those glyphs' letters ("0 1 r", "6") in another font.
add_symbol_font() {
    local fonts=$WINEPREFIX/drive_c/windows/Fonts
    [ -f "$fonts/marlett.ttf" ] && return 0
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
}

# A virtual display of its own in the background; XVFB_SCREEN sets its size and depth (default
# 1280x1024x24). Xvfb takes a free display number itself (-displayfd) and writes it to the file
# named, so that commands started at the same time never share one.
#   open_virtual_display <file for its number>
open_virtual_display() {
    local file=$1
    : >"$file"
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$file" >/dev/null 2>&1 &
    STARTED_PIDS+=($!)
    for _ in $(seq 200); do
        grep -qx '[0-9][0-9]*' "$file" && return 0
        sleep 0.05
    done
    log "Xvfb did not start"
    return 1
}

start_virtual_display() {
    local file
    file=$(mktemp)
    open_virtual_display "$file" || { rm -f "$file"; return 1; }
    export DISPLAY=":$(cat "$file")"
    rm -f "$file"
}

start_wineserver() {
    wineserver -p
    # Warm the prefix up: the first process start brings up explorer and the services.
    wine cmd /c exit >/dev/null 2>&1 || true
}

# The test command runs the tests side by side in shards, each with a Wine prefix (its own Task
# Scheduler stand-in registration, registry, system and Program Files folders, temp folder), a
# virtual display and a persistent wineserver of its own, in build/shards/<id> (ids 0, 1, ...).
# ctest hands them out as the resource "shards" of build/shards/resources.json, one per test;
# tools/wine-exec (tools/shard-env.sh) maps a test's shard to its prefix and display.
SHARDS_DIR=$BUILD/shards
STARTED_SHARDS=()

# How many shards: ORVANTA_TEST_SHARDS when set, else half the cores, at least 2 and at most 8;
# never more than a -j/--parallel among the given ctest arguments asks for.
#   shard_count <ctest arguments>
shard_count() {
    local count=${ORVANTA_TEST_SHARDS:-}
    if ! [[ "$count" =~ ^[1-9][0-9]*$ ]]; then
        count=$(($(nproc) / 2))
        [ "$count" -lt 2 ] && count=2
        [ "$count" -gt 8 ] && count=8
    fi
    local jobs="" next=""
    for argument in "$@"; do
        if [ -n "$next" ]; then jobs=$argument; next=""; continue; fi
        case $argument in
        -j | --parallel) next=1 ;;
        -j*) jobs=${argument#-j} ;;
        --parallel=*) jobs=${argument#--parallel=} ;;
        esac
    done
    [[ "$jobs" =~ ^[1-9][0-9]*$ ]] && [ "$jobs" -lt "$count" ] && count=$jobs
    echo "$count"
}

# Creates the prefixes of shards 0 to <count>-1 that are not there yet (one after the other, each
# made as the build's own is: eight wineboots at once on a busy machine left one prefix half made)
# and writes the resource file with those shards.
#   prepare_shards <count>
prepare_shards() {
    local count=$1 k
    mkdir -p "$SHARDS_DIR"
    for ((k = 0; k < count; k++)); do
        (WINEPREFIX=$SHARDS_DIR/$k/wineprefix prepare_prefix) || {
            log "the prefix of shard $k could not be made"
            return 1
        }
    done
    {
        echo '{"version": {"major": 1, "minor": 0}, "local": [{"shards": ['
        for ((k = 0; k < count; k++)); do
            echo "    {\"id\": \"$k\", \"slots\": 1}$([ "$k" -lt $((count - 1)) ] && echo ,)"
        done
        echo ']}]}'
    } >"$SHARDS_DIR/resources.json"
}

# Starts each shard's display and wineserver and warms its prefix up; stop_started ends them.
#   start_shards <count>
start_shards() {
    local count=$1 pids=() k
    for ((k = 0; k < count; k++)); do
        local dir=$SHARDS_DIR/$k
        rm -f "$dir/display"
        open_virtual_display "$dir/display.number" || return 1
        STARTED_SHARDS+=("$dir")
        (
            export WINEPREFIX=$dir/wineprefix DISPLAY=":$(cat "$dir/display.number")"
            start_wineserver
            echo "$DISPLAY" >"$dir/display"
        ) &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || { log "a shard's wineserver did not start"; return 1; }; done
}

stop_started() {
    wineserver -k >/dev/null 2>&1 || true
    for dir in "${STARTED_SHARDS[@]}"; do
        rm -f "$dir/display" "$dir/display.number"
        WINEPREFIX=$dir/wineprefix wineserver -k >/dev/null 2>&1 || true
    done
    for pid in "${STARTED_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}
