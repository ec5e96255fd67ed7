#!/usr/bin/env bash
# The installer under Wine's own Windows Installer, run by the test command: packs the tested
# Calendar.exe and Calendar.chm (in <bin>) and a newer build of them (the exe with a higher
# version), then, as a user would:
# - msiexec /i /qn installs the files byte for byte into %LOCALAPPDATA%\Programs\Orvanta Calendar,
#   with a Start-menu shortcut to the exe working in that folder, and an Installed-apps entry;
#   the program started from the shortcut writes its orvanta.ini there;
# - the newer build installed over it replaces the exe and keeps orvanta.ini (saying method 3);
# - msiexec /x /qn, after the program wrote its INI file and a method kept its scripts, leaves no
#   file, folder, shortcut or registry value of the package's;
# - with the newer build installed, the older one is refused by its launch condition (whose
#   message the table check reads: Wine does not log it) and changes nothing. The newer build is
#   freshly installed for this: when Wine's msi removes the old product after an upgrade, it
#   deletes the whole upgrade-code entry, the new product's too, and would then not see it;
#   Windows removes only the old product's.
# Whatever happens, the prefix is left as it was: both products are uninstalled and what they
# put there is removed.
#   check_installer.sh <bin> <work>
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/test_common.sh"
# The prefix and display of the test command's shard this runs in.
source "$repo/tools/shard-env.sh"
start_check "$1" "$2"
# Wine's menu builder would copy the shortcut into the Linux desktop's menus, outside the prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

newer_build "$bin" "$work/newer-bin"
"$repo/tools/release/pack.sh" "$bin" "$work/old" >/dev/null 2>&1 || give_up "pack.sh"
"$repo/tools/release/pack.sh" "$work/newer-bin" "$work/new" >/dev/null 2>&1 || give_up "pack.sh (newer)"
old_msi=$(ls "$work"/old/*.msi)
new_msi=$(ls "$work"/new/*.msi)
old_code=$(property "$old_msi" ProductCode)
new_code=$(property "$new_msi" ProductCode)
new_version=$(exe_version "$work/newer-bin/Calendar.exe")
windows() { winepath -w "$1" 2>/dev/null; }

# The user's folders as the prefix has them.
unix_folder() { realpath "$(winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null)"; }
local_app_data=$(unix_folder LOCALAPPDATA)
app_data=$(unix_folder APPDATA)
[ -d "$local_app_data" ] && [ -d "$app_data" ] || give_up "no user folders in the prefix"
programs="$local_app_data/Programs"
folder="$programs/Orvanta Calendar"
shortcut="$app_data/Microsoft/Windows/Start Menu/Programs/Orvanta Calendar.lnk"
[ -d "$programs" ] && programs_existed=1 || programs_existed=0

# The program's Linux process: the started Windows program in this prefix.
program_pid() {
    local process command
    for process in /proc/[0-9]*; do
        command=""
        { read -r -d '' command < "$process/cmdline"; } 2>/dev/null  # its first word, without a fork
        [[ "$command" == *'Programs\Orvanta Calendar\Calendar.exe' ]] || continue
        tr '\0' '\n' < "$process/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            { echo "${process#/proc/}"; return 0; }
    done
    return 1
}
ended() { [ ! -e "/proc/$1" ] || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
stop_program() {
    local pid
    pid=$(program_pid) || return 0
    wine taskkill /im Calendar.exe >/dev/null 2>&1
    for _ in $(seq 50); do ended "$pid" && return 0; sleep 0.2; done
    wine taskkill /f /im Calendar.exe >/dev/null 2>&1
}
# The product's Installed-apps entry (Windows keeps a per-user product's in HKCU, Wine in HKLM).
uninstall_entry() {
    local hive entry
    for hive in HKCU HKLM; do
        entry=$(wine reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" 2>/dev/null) &&
            { tr -d '\r' <<< "$entry"; return 0; }
    done
    return 0
}
msiexec() { wine msiexec "$@" >/dev/null 2>&1; }
clean_up() {
    stop_program
    local code
    for code in "$new_code" "$old_code"; do
        [ -z "$(uninstall_entry "$code")" ] || msiexec /x "$code" /qn
    done
    rm -rf "$folder" "$shortcut"
    [ "$programs_existed" = 1 ] || rmdir "$programs" 2>/dev/null
    wine reg delete 'HKCU\Software\Orvanta' /f >/dev/null 2>&1
}
trap clean_up EXIT
clean_up  # what an earlier run may have left

# Everything of the package's in the registry: lines naming Orvanta, or the product, upgrade or
# component codes (plain, or packed as Windows Installer keeps them), in the user's hive and where
# Windows Installer and Installed apps keep their entries (Wine keeps them machine-wide).
codes=$( (echo "$old_code"; echo "$new_code"; property "$old_msi" UpgradeCode; table "$old_msi" Component | cut -f2) |
         tr -d '{}' | sort -u)
packed=$(for code in $codes; do
    python3 -c 'import sys; g = sys.argv[1].replace("-", ""); print(g[7::-1] + g[11:7:-1] + g[15:11:-1] + "".join(g[i + 1] + g[i] for i in range(16, 32, 2)))' "$code"
done)
pattern=$(printf '%s\n' Orvanta $codes $packed | paste -sd'|')
registry_lines() {
    local key
    for key in HKCU 'HKLM\Software\Classes\Installer' 'HKLM\Software\Microsoft\Windows\CurrentVersion\Installer' \
               'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
        wine reg export "$key" "$work/export.reg" /y >/dev/null 2>&1 || continue
        iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r' | grep -iE "$pattern"
    done | sort
}
# Files and folders in the user's profile and the Installer's cache.
file_list() { find "$WINEPREFIX/drive_c/users" "$WINEPREFIX/drive_c/windows/Installer" 2>/dev/null | sort; }
# Windows always has the Installer's cache folder; a new Wine prefix makes it at its first install.
# So is the user's (%APPDATA%\Microsoft\Installer, where a per-user install keeps the product's
# icon), made at the user's first per-user install and kept, as on Windows.
mkdir -p "$WINEPREFIX/drive_c/windows/Installer" "$app_data/Microsoft/Installer"
registry_lines > "$work/registry-before.txt"
file_list > "$work/files-before.txt"
entry_value() { awk -v name="$1" '$1 == name { sub(/^ *[^ ]+ +REG_[A-Z_]+ */, ""); print }'; }

# No command-line property makes it a per-machine install (into the profile of whoever runs it):
# each is refused by the launch condition, and nothing is installed.
for properties in "ALLUSERS=1" "ALLUSERS=2 MSIINSTALLPERUSER=" "ALLUSERS=2 MSIINSTALLPERUSER=0"; do
    # shellcheck disable=SC2086
    msiexec /i "$(windows "$old_msi")" /qn $properties /l*v "$(windows "$work/machine.log")"
    status=$?
    [ "$status" = $((1603 % 256)) ] || fail "$properties: msiexec returned $status, expected 1603 (refused)"
    grep -aq "LaunchConditions. Return value 0" "$work/machine.log" || fail "$properties: not refused by the launch condition"
    [ ! -e "$folder" ] || fail "$properties: installed into $folder"
    [ -z "$(uninstall_entry "$old_code")" ] || fail "$properties: an entry in Installed apps"
done
[ "$(file_list)" = "$(cat "$work/files-before.txt")" ] || fail "a refused per-machine install left files"

# Install.
msiexec /i "$(windows "$old_msi")" /qn /l*v "$(windows "$work/install.log")" || fail "msiexec /i returned $?"
for f in Calendar.exe Calendar.chm; do
    cmp -s "$folder/$f" "$bin/$f" || fail "$f installed is not the tested one"
done
cmp -s "$folder/LICENSE.txt" <(sed 's/$/\r/' "$repo/LICENSE") || fail "LICENSE.txt installed is not the licence"
[ "$(ls "$folder" 2>/dev/null | tr '\n' ' ')" = "Calendar.chm Calendar.exe LICENSE.txt " ] ||
    fail "the install folder holds '$(ls "$folder" 2>/dev/null | tr '\n' ' ')'"
if [ -f "$shortcut" ]; then
    { read -r target; read -r working; } < <(python3 "$repo/tools/release/read_shortcut.py" "$shortcut")
    [ "$target" = "$(windows "$folder/Calendar.exe")" ] || fail "the shortcut points at '$target'"
    [ "${working%\\}" = "$(windows "$folder")" ] || fail "the shortcut works in '$working'"
else
    fail "no Start-menu shortcut 'Orvanta Calendar'"
fi
entry=$(uninstall_entry "$old_code")
[ "$(entry_value DisplayName <<< "$entry")" = "Orvanta Calendar" ] || fail "Installed apps: no entry 'Orvanta Calendar'"
[ "$(entry_value Publisher <<< "$entry")" = "Orvanta" ] || fail "Installed apps: publisher is not Orvanta"
[ "$(entry_value DisplayVersion <<< "$entry")" = "$(exe_version "$bin/Calendar.exe")" ] ||
    fail "Installed apps: version is '$(entry_value DisplayVersion <<< "$entry")'"
[ "$(entry_value HelpLink <<< "$entry")" = "$(windows "$folder/Calendar.chm")" ] ||
    fail "Installed apps: help link is '$(entry_value HelpLink <<< "$entry")'"

# The program, started from the shortcut as the Start menu starts it, writes its INI file there.
wine start /unix "$shortcut" >/dev/null 2>&1 || fail "the shortcut does not start"
for _ in $(seq 100); do [ -f "$folder/orvanta.ini" ] && break; sleep 0.2; done
[ -f "$folder/orvanta.ini" ] || fail "the program started from the shortcut wrote no orvanta.ini in its folder"
if pid=$(program_pid); then
    [ "$(readlink "/proc/$pid/cwd")" = "$folder" ] || fail "the program runs in $(readlink "/proc/$pid/cwd")"
else
    fail "no program started from the shortcut"
fi
stop_program
grep -q $'^Method=1\r$' "$folder/orvanta.ini" 2>/dev/null || fail "the program's new INI file does not say method 1"
# The user chooses "Use VBS" (method 3): the program writes this.
sed -i 's/^Method=1\r$/Method=3\r/' "$folder/orvanta.ini" 2>/dev/null
cp "$folder/orvanta.ini" "$work/orvanta.ini" 2>/dev/null

# Upgrade: the newer build replaces the exe and keeps the user's method.
msiexec /i "$(windows "$new_msi")" /qn /l*v "$(windows "$work/upgrade.log")" || fail "upgrade: msiexec /i returned $?"
cmp -s "$folder/Calendar.exe" "$work/newer-bin/Calendar.exe" || fail "upgrade: the exe is not the newer one"
cmp -s "$folder/orvanta.ini" "$work/orvanta.ini" || fail "upgrade: orvanta.ini was not kept"
grep -q $'^Method=3\r$' "$folder/orvanta.ini" 2>/dev/null || fail "upgrade: orvanta.ini does not say method 3"
[ -f "$shortcut" ] || fail "upgrade: the shortcut is gone"
[ -z "$(uninstall_entry "$old_code")" ] || fail "upgrade: the old version is still in Installed apps"
[ "$(uninstall_entry "$new_code" | entry_value DisplayVersion)" = "$new_version" ] ||
    fail "upgrade: Installed apps does not show $new_version"

# Uninstall, after a method that keeps its scripts left them (the program writes these names).
printf 'kept\r\n' > "$folder/scr1.vbs"
printf 'kept\r\n' > "$folder/scr1.ps1"
[ -n "$(registry_lines)" ] || fail "the registry shows nothing of the installed package (the check cannot see it)"
msiexec /x "$(windows "$new_msi")" /qn /l*v "$(windows "$work/uninstall.log")" || fail "msiexec /x returned $?"
[ ! -e "$folder" ] || fail "uninstall left $(ls -A "$folder" | tr '\n' ' ')in the install folder"
[ "$programs_existed" = 1 ] || [ ! -e "$programs" ] || fail "uninstall left the Programs folder"
[ ! -e "$shortcut" ] || fail "uninstall left the shortcut"
registry_lines > "$work/registry-after.txt"
diff "$work/registry-before.txt" "$work/registry-after.txt" > "$work/registry.diff" ||
    fail "uninstall left in the registry: $(grep '^>' "$work/registry.diff" | tr '\n' ' ')"
file_list > "$work/files-after.txt"
diff "$work/files-before.txt" "$work/files-after.txt" > "$work/files.diff" ||
    fail "uninstall left files or folders: $(grep '^>' "$work/files.diff" | tr '\n' ' ')"

# Downgrade: with the newer build installed, the older one is refused with the message, and
# nothing changes.
msiexec /i "$(windows "$new_msi")" /qn || fail "downgrade: installing the newer build returned $?"
msiexec /i "$(windows "$old_msi")" /qn /l*v "$(windows "$work/downgrade.log")"
status=$?
# 1603, "fatal error during installation", as a Linux exit status: its low byte.
[ "$status" = $((1603 % 256)) ] || fail "downgrade: msiexec returned $status, expected 1603 (refused)"
# The refusal is the launch condition, whose message the table check reads (Wine does not log it).
grep -aq "LaunchConditions. Return value 0" "$work/downgrade.log" || fail "downgrade: not refused by the launch condition"
! grep -aq "InstallFiles" "$work/downgrade.log" || fail "downgrade: files were installed"
cmp -s "$folder/Calendar.exe" "$work/newer-bin/Calendar.exe" || fail "downgrade: the exe changed"
[ -z "$(uninstall_entry "$old_code")" ] || fail "downgrade: the old version is in Installed apps"

msiexec /x "$(windows "$new_msi")" /qn || fail "downgrade: uninstalling the newer build returned $?"

finish "installer: installs, upgrades keeping orvanta.ini, refuses a downgrade and uninstalls cleanly under Wine"
