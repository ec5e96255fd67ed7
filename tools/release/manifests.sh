#!/usr/bin/env bash
# Writes the Windows Package Manager manifests (format 1.10.0, the three-file form) of one release
# into <out>, beside the zip and the installer they describe:
#   Orvanta.Calendar.yaml                 version
#   Orvanta.Calendar.locale.en-US.yaml    defaultLocale: publisher, name, licence, description
#   Orvanta.Calendar.installer.yaml       the MSI (per user) and the zip (a portable Calendar.exe)
#   manifests.sh <out> <version> <zip name> <msi name>
# The download addresses are ORVANTA_DOWNLOAD_BASE followed by "/" and the file's name;
# ORVANTA_RELEASE_NOTES_URL, when set, is the release notes' address.
set -euo pipefail
out=$1
version=$2
zip=$3
msi=$4
base=${ORVANTA_DOWNLOAD_BASE:?ORVANTA_DOWNLOAD_BASE names where the release files will lie}
base=${base%/}
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

sha256() { sha256sum "$out/$1" | cut -d' ' -f1 | tr a-f A-F; }
property() { msiinfo export "$out/$msi" Property | tr -d '\r' | awk -F'\t' -v name="$1" '$1 == name {print $2}'; }
product_code=$(property ProductCode)
upgrade_code=$(property UpgradeCode)
[ -n "$product_code" ] && [ -n "$upgrade_code" ] || { echo "manifests.sh: no product code in $msi" >&2; exit 1; }
copyright=$(grep -m1 '^Copyright' "$repo/LICENSE")
schema='# yaml-language-server: $schema=https://aka.ms/winget-manifest'

cat > "$out/Orvanta.Calendar.yaml" <<EOF
$schema.version.1.10.0.schema.json
PackageIdentifier: Orvanta.Calendar
PackageVersion: $version
DefaultLocale: en-US
ManifestType: version
ManifestVersion: 1.10.0
EOF

{
    cat <<EOF
$schema.defaultLocale.1.10.0.schema.json
PackageIdentifier: Orvanta.Calendar
PackageVersion: $version
PackageLocale: en-US
Publisher: Orvanta
PackageName: Orvanta Calendar
License: MIT
Copyright: "$copyright"
ShortDescription: A small calendar that reminds you at the time you set, with your message in a window on top.
EOF
    [ -n "${ORVANTA_RELEASE_NOTES_URL:-}" ] && echo "ReleaseNotesUrl: $ORVANTA_RELEASE_NOTES_URL"
    cat <<EOF
ManifestType: defaultLocale
ManifestVersion: 1.10.0
EOF
} > "$out/Orvanta.Calendar.locale.en-US.yaml"

cat > "$out/Orvanta.Calendar.installer.yaml" <<EOF
$schema.installer.1.10.0.schema.json
PackageIdentifier: Orvanta.Calendar
PackageVersion: $version
Installers:
  - Architecture: x64
    InstallerType: msi
    Scope: user
    InstallerUrl: $base/$msi
    InstallerSha256: $(sha256 "$msi")
    ProductCode: '$product_code'
    UpgradeBehavior: install
    AppsAndFeaturesEntries:
      - DisplayName: Orvanta Calendar
        Publisher: Orvanta
        DisplayVersion: $version
        ProductCode: '$product_code'
        UpgradeCode: '$upgrade_code'
  - Architecture: x64
    InstallerType: zip
    NestedInstallerType: portable
    NestedInstallerFiles:
      - RelativeFilePath: ${zip%.zip}\\Calendar.exe
        PortableCommandAlias: orvanta-calendar
    ArchiveBinariesDependOnPath: true
    Scope: user
    InstallerUrl: $base/$zip
    InstallerSha256: $(sha256 "$zip")
    UpgradeBehavior: uninstallPrevious
ManifestType: installer
ManifestVersion: 1.10.0
EOF
