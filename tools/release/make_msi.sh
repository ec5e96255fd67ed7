#!/usr/bin/env bash
# Builds the per-user Windows Installer package from calendar.wxs with wixl and msibuild.
#   make_msi.sh <folder with Calendar.exe, Calendar.chm, LICENSE.txt> <version a.b.c.d> <epoch> <out.msi>
# The package depends only on the files, the version and the epoch: wixl and msibuild run with the
# clock stopped at the epoch, the files carry it as their time, and the package code (which wixl
# draws at random) is taken from a hash of the finished package. The product code is one per
# version (its first three numbers, the ones Windows Installer compares), so a rebuild of the same
# version is the same product.
set -euo pipefail
files=$(cd "$1" && pwd)
version=$2
epoch=$3
out=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
upgrade_code=8C0B5F8E-3C55-4D7B-9E0A-6F2D41A7C3B1

[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "make_msi.sh: version '$version' is not a.b.c.d" >&2; exit 1; }
# A name-based (version 5) UUID: the same text always gives the same one.
uuid_of() { python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' "$@"; }
product_code=$(uuid_of "$upgrade_code" "Orvanta Calendar ${version%.*}")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$files/Calendar.exe" "$files/Calendar.chm" "$files/LICENSE.txt" "$stage/"
cp "$repo/res/icons/app.ico" "$here/calendar.wxs" "$stage/"
chmod 644 "$stage"/*
touch -d "@$epoch" "$stage"/*
stopped=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
# libfaketime itself, not the faketime wrapper: the wrapper names a semaphore for its own process
# ID and fails ("sem_open: File exists") when one of that name was left behind by an earlier run.
# The stopped clock is all these programs need; no other process shares it.
faketime_library=$(dpkg -L libfaketime | grep '/libfaketime\.so\.1$' | head -n 1)
[ -n "$faketime_library" ] || { echo "make_msi.sh: libfaketime is not installed" >&2; exit 1; }
at_epoch() { TZ=UTC LD_PRELOAD="$faketime_library" FAKETIME="$stopped" "$@"; }

# wixl wants the sources' paths relative to where it runs. It warns about attributes it ignores.
(cd "$stage" && at_epoch wixl -a x64 -D "Version=$version" -D "ProductCode=$product_code" -o package.msi calendar.wxs \
    2> wixl.log) || { cat "$stage/wixl.log" >&2; exit 1; }
msi="$stage/package.msi"
[ -s "$msi" ] || { echo "make_msi.sh: wixl wrote no package" >&2; exit 1; }

# Windows Installer compares the versions of versioned files; wixl leaves them empty.
# Uninstall removes what the program writes into its folder (named one by one: Windows documents
# wildcards here, Wine ignores them).
# The old version is removed after the new one is in place (after InstallFinalize): removed
# first, its RemoveFile rows would delete the user's orvanta.ini.
# Installed apps shows the install folder and opens the help file as the product's help link;
# both need the folder, which only a property set at install time holds.
queries=(
    "UPDATE \`File\` SET \`Version\` = '$version', \`Language\` = '1033' WHERE \`File\` = 'Calendar.exe'"
    "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`) VALUES ('RemoveSettings', 'Program', 'orvanta.ini', 'INSTALLDIR', 2)"
    "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`) VALUES ('RemoveVbsScript', 'Program', 'scr1.vbs', 'INSTALLDIR', 2)"
    "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`) VALUES ('RemovePs1Script', 'Program', 'scr1.ps1', 'INSTALLDIR', 2)"
    "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 6601 WHERE \`Action\` = 'RemoveExistingProducts'"
    "INSERT INTO \`CustomAction\` (\`Action\`, \`Type\`, \`Source\`, \`Target\`) VALUES ('SetInstallLocation', 51, 'ARPINSTALLLOCATION', '[INSTALLDIR]')"
    "INSERT INTO \`CustomAction\` (\`Action\`, \`Type\`, \`Source\`, \`Target\`) VALUES ('SetHelpLink', 51, 'ARPHELPLINK', '[INSTALLDIR]Calendar.chm')"
    "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('SetInstallLocation', 1001)"
    "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('SetHelpLink', 1002)"
)
updates=()
for query in "${queries[@]}"; do updates+=(-q "$query"); done
at_epoch msibuild "$msi" "${updates[@]}"

# The package code: a hash of the package with a fixed code in its place, so it changes when and
# only when anything else in the package changes.
summary() { at_epoch msibuild "$msi" -s "Orvanta Calendar" "Orvanta" "x64;1033" "$1"; }
summary "{00000000-0000-0000-0000-000000000000}"
package_code=$(uuid_of "$upgrade_code" "$(sha256sum "$msi" | cut -d' ' -f1)")
summary "{$package_code}"

mkdir -p "$(dirname "$out")"
cp "$msi" "$out"
