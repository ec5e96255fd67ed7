#!/usr/bin/env bash
# The installer's tables, read with msiinfo, run by the test command: packs the tested Calendar.exe
# and Calendar.chm (in <bin>), the same with one byte more in the help, and a newer build, and
# checks that the package
# - installs per user without elevation, into %LOCALAPPDATA%\Programs\Orvanta Calendar;
# - names the product, the publisher and the exe's version, with the program's icon, the help
#   file as the help link, and the exe's version on the exe;
# - makes the Start-menu shortcut "Orvanta Calendar" to the exe, working in its folder;
# - removes on uninstall, one by one, the files the program writes into its folder, and the
#   folders;
# - replaces an older version after it is installed (after InstallFinalize) and refuses a newer
#   one with a clear message;
# - keeps its upgrade code and component GUIDs across versions, has one product code per version,
#   and a package code that changes when the package's content changes, and only then.
#   check_msi_tables.sh <bin> <work>
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/test_common.sh"
start_check "$1" "$2"

# What pack.sh said is shown only when it fails.
pack() {
    local said
    said=$("$repo/tools/release/pack.sh" "$1" "$2" 2>&1 >/dev/null) || { echo "$said" >&2; give_up "pack.sh $1"; }
    ls "$2"/*.msi
}
msi=$(pack "$bin" "$work/first")
again=$(pack "$bin" "$work/again")
mkdir -p "$work/other-bin"
cp "$bin/Calendar.exe" "$work/other-bin/"
{ cat "$bin/Calendar.chm"; printf '\0'; } > "$work/other-bin/Calendar.chm"
other=$(pack "$work/other-bin" "$work/other")
newer_build "$bin" "$work/newer-bin"
newer=$(pack "$work/newer-bin" "$work/newer")
version=$(exe_version "$bin/Calendar.exe")
[ -n "$version" ] || fail "no version in the exe"

# Each expected row of a table, as msiinfo exports it (tab-separated).
has_row() {
    table "$1" "$2" | grep -qxF "$3" || fail "$2: no row '$(tr '\t' '|' <<< "$3")' in $(basename "$1")"
}
row() { local IFS=$'\t'; echo "$*"; }

# Per user only, without elevation: no ALLUSERS of its own (nor MSIINSTALLPERUSER, which only serves
# ALLUSERS 2), a launch condition that refuses one given on the command line, and the summary's word
# count saying "elevated privileges are not required" (8).
! table "$msi" Property | cut -f1 | grep -qxE 'ALLUSERS|MSIINSTALLPERUSER' ||
    fail "Property: ALLUSERS or MSIINSTALLPERUSER set: $(table "$msi" Property | grep -E '^(ALLUSERS|MSIINSTALLPERUSER)' | tr '\t\n' '| ')"
has_row "$msi" LaunchCondition "$(row 'NOT ALLUSERS' 'Orvanta Calendar installs for the current user only. Run the installer as each user who will use it, without ALLUSERS.')"
words=$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
[ -n "$words" ] && (( words & 8 )) || fail "summary: word count '$words' asks for elevation"
has_row "$msi" Directory "$(row LocalAppDataFolder TARGETDIR .)"
has_row "$msi" Directory "$(row ProgramsDir LocalAppDataFolder Programs)"
has_row "$msi" Directory "$(row INSTALLDIR ProgramsDir 'Orvanta Calendar')"

# Installed apps: name, publisher, version, icon, help link.
has_row "$msi" Property "$(row ProductName 'Orvanta Calendar')"
has_row "$msi" Property "$(row Manufacturer Orvanta)"
has_row "$msi" Property "$(row ProductVersion "$version")"
has_row "$newer" Property "$(row ProductVersion "$(exe_version "$work/newer-bin/Calendar.exe")")"
has_row "$msi" Property "$(row ARPPRODUCTICON app.ico)"
table "$msi" Icon | grep -q '^app\.ico'$'\t' || fail "Icon: no app.ico"
msiinfo extract "$msi" Icon.app.ico > "$work/icon.ico" 2>/dev/null
cmp -s "$work/icon.ico" "$repo/res/icons/app.ico" || fail "Icon: app.ico is not the program's icon"
has_row "$msi" CustomAction "$(row SetHelpLink 51 ARPHELPLINK '[INSTALLDIR]Calendar.chm' '')"
has_row "$msi" CustomAction "$(row SetInstallLocation 51 ARPINSTALLLOCATION '[INSTALLDIR]' '')"
sequence() { table "$1" InstallExecuteSequence | awk -F'\t' -v action="$2" '$1 == action {print $3}'; }
for action in SetHelpLink SetInstallLocation; do
    [ -n "$(sequence "$msi" $action)" ] || fail "InstallExecuteSequence: $action does not run"
done

# The files, the exe with its version.
for f in Calendar.exe Calendar.chm LICENSE.txt; do
    size=$(table "$msi" File | awk -F'\t' -v f="$f" '$3 == f {print $4}')
    if [ "$f" = LICENSE.txt ]; then expected=$(sed 's/$/\r/' "$repo/LICENSE" | wc -c); else expected=$(wc -c < "$bin/$f"); fi
    [ "$size" = "$expected" ] || fail "File: $f has size '$size', expected $expected"
done
[ "$(table "$msi" File | awk -F'\t' '$1 == "Calendar.exe" {print $5}')" = "$version" ] || fail "File: Calendar.exe has no version $version"

# The shortcut.
has_row "$msi" Shortcut "$(row CalendarShortcut ProgramMenuFolder 'Orvanta Calendar' StartMenuShortcut '[#Calendar.exe]' '' \
    'Calendar alerts' '' '' '' '' INSTALLDIR '' '' '' '')"

# What uninstall removes: each file the program writes, named (Wine ignores wildcards), and the
# folders. All on uninstall only (2).
has_row "$msi" RemoveFile "$(row RemoveSettings Program orvanta.ini INSTALLDIR 2)"
has_row "$msi" RemoveFile "$(row RemoveVbsScript Program scr1.vbs INSTALLDIR 2)"
has_row "$msi" RemoveFile "$(row RemovePs1Script Program scr1.ps1 INSTALLDIR 2)"
has_row "$msi" RemoveFile "$(row RemoveInstallDir Program '' INSTALLDIR 2)"
has_row "$msi" RemoveFile "$(row RemoveProgramsDir ProgramsFolder '' ProgramsDir 2)"
! table "$msi" RemoveFile | cut -f3 | grep -q '[*?]' || fail "RemoveFile: a wildcard name"

# Upgrade after the new version is in place; a newer installed version refused with a message.
remove=$(sequence "$msi" RemoveExistingProducts)
finalize=$(sequence "$msi" InstallFinalize)
[ -n "$remove" ] && [ "$remove" -gt "$finalize" ] ||
    fail "RemoveExistingProducts runs at '$remove', not after InstallFinalize ($finalize)"
upgrade_code=$(property "$msi" UpgradeCode)
has_row "$msi" Upgrade "$(row "$upgrade_code" '' "$version" '' 1 '' WIX_UPGRADE_DETECTED)"
has_row "$msi" Upgrade "$(row "$upgrade_code" "$version" '' '' 2 '' WIX_DOWNGRADE_DETECTED)"
has_row "$msi" LaunchCondition "$(row 'NOT WIX_DOWNGRADE_DETECTED' 'A newer version of Orvanta Calendar is already installed. To go back to this version, uninstall the newer one first (Settings, Apps, Installed apps).')"

# Identities: upgrade code and components stay; the product code is the version's; the package
# code is the content's.
[ "$(property "$newer" UpgradeCode)" = "$upgrade_code" ] || fail "the newer build has another upgrade code"
[ "$(table "$newer" Component | cut -f1,2 | sort)" = "$(table "$msi" Component | cut -f1,2 | sort)" ] ||
    fail "the newer build's components have other GUIDs"
[ "$(property "$newer" ProductCode)" != "$(property "$msi" ProductCode)" ] || fail "the newer build has the same product code"
[ "$(property "$other" ProductCode)" = "$(property "$msi" ProductCode)" ] || fail "the same version has another product code"
package_code() { msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'; }
first_code=$(package_code "$msi")
[[ "$first_code" =~ ^\{[0-9A-F-]{36}\}$ ]] || fail "package code '$first_code'"
cmp -s "$msi" "$again" || fail "two packings of the same files give different installers"
[ "$(package_code "$again")" = "$first_code" ] || fail "two packings of the same files give other package codes"
[ "$(package_code "$other")" != "$first_code" ] || fail "other content, same package code"
[ "$(package_code "$newer")" != "$first_code" ] || fail "a newer build, same package code"

finish "installer tables: per user, named, versioned, removing what the program writes, upgrading in place"
