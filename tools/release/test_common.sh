# Shared by the release checks; sourced, not run.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
# A failure the check cannot go on after.
give_up() { echo "FAILED: $*" >&2; exit 1; }
finish() { [ "$failures" -eq 0 ] && echo "$1"; exit $((failures > 0)); }

# What every check starts with: <bin> and a fresh <work> folder as absolute paths in $bin and
# $work, and the release time it packs with.
#   start_check <bin> <work>
start_check() {
    bin=$(cd "$1" && pwd)
    work=$2
    rm -rf "$work"
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
    export SOURCE_DATE_EPOCH=1700000000
}

# The file version of an exe's version record, read by the toolchain's resource reader.
exe_version() {
    x86_64-w64-mingw32-windres -i "$1" -O rc 2>/dev/null |
        sed -n 's/^ *FILEVERSION *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1.\2.\3.\4/p' | head -1
}

# A newer build of the program in <out>: the tested exe with its file and product version one
# higher in the third number (the fixed part of the version record), and the tested help.
#   newer_build <bin> <out>
newer_build() {
    mkdir -p "$2"
    cp "$1/Calendar.chm" "$2/"
    perl -0777 -pe 's/(\xbd\x04\xef\xfe\x00\x00\x01\x00)(.{16})/
        my ($ms, $ls, $pms, $pls) = unpack("V4", $2);
        $1 . pack("V4", $ms, $ls + 0x10000, $pms, $pls + 0x10000)/se' "$1/Calendar.exe" > "$2/Calendar.exe"
}

# A table of an MSI as msiinfo exports it, without its three header lines.
table() { msiinfo export "$1" "$2" | tail -n +4 | tr -d '\r'; }
property() { table "$1" Property | awk -F'\t' -v name="$2" '$1 == name {print $2}'; }
