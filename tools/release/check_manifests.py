#!/usr/bin/env python3
"""The package-manager manifests, run by the test command: packs the tested Calendar.exe and
Calendar.chm (in <bin>) with a download address and a release-notes address, and checks that the
three manifests parse as YAML, describe package Orvanta.Calendar at the exe's version in format
1.10.0, and carry the SHA-256 of the zip and the MSI beside them, the MSI's product code and the
path of the exe inside the zip; and that without a download address no manifests are written.
    check_manifests.py <bin> <work>"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import zipfile

import yaml

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BASE = "https://downloads.example.org/orvanta/calendar"
NOTES = "https://downloads.example.org/orvanta/calendar/notes.html"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message, file=sys.stderr)


def pack(bin_dir, out, **env):
    environment = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
    for name in ("ORVANTA_DOWNLOAD_BASE", "ORVANTA_RELEASE_NOTES_URL", "ORVANTA_SIGN_CERT", "ORVANTA_SIGN_KEY"):
        environment.pop(name, None)
    environment.update(env)
    subprocess.run([os.path.join(REPO, "tools/release/pack.sh"), bin_dir, out], env=environment, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def exe_version(exe):
    rc = subprocess.run(["x86_64-w64-mingw32-windres", "-i", exe, "-O", "rc"], capture_output=True, text=True,
                        errors="replace").stdout
    found = re.search(r"^\s*FILEVERSION\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", rc, re.M)
    return ".".join(found.groups()) if found else None


def msi_property(msi, name):
    table = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, text=True).stdout
    for line in table.splitlines():
        key, _, value = line.rstrip("\r").partition("\t")
        if key == name:
            return value
    return None


def sha256(path):
    return hashlib.sha256(open(path, "rb").read()).hexdigest()


def main(bin_dir, work):
    shutil.rmtree(work, ignore_errors=True)
    out = os.path.join(work, "dist")
    pack(bin_dir, out, ORVANTA_DOWNLOAD_BASE=BASE + "/", ORVANTA_RELEASE_NOTES_URL=NOTES)
    version = exe_version(os.path.join(bin_dir, "Calendar.exe"))
    check(version is not None, "no version in the exe")
    name = f"Orvanta-Calendar-{version}-x64"
    msi, archive = os.path.join(out, name + ".msi"), os.path.join(out, name + ".zip")

    manifests = {}
    for kind, file_name in (("version", "Orvanta.Calendar.yaml"),
                            ("defaultLocale", "Orvanta.Calendar.locale.en-US.yaml"),
                            ("installer", "Orvanta.Calendar.installer.yaml")):
        path = os.path.join(out, file_name)
        try:
            manifests[kind] = yaml.safe_load(open(path, encoding="utf-8"))
        except (OSError, yaml.YAMLError) as error:
            check(False, f"{file_name}: {error}")
            continue
        manifest = manifests[kind]
        check(isinstance(manifest, dict), f"{file_name} is not a mapping")
        if not isinstance(manifest, dict):
            continue
        for key, value in (("PackageIdentifier", "Orvanta.Calendar"), ("PackageVersion", version),
                           ("ManifestType", kind), ("ManifestVersion", "1.10.0")):
            check(manifest.get(key) == value, f"{file_name}: {key} is {manifest.get(key)!r}, expected {value!r}")
    if len(manifests) < 3:
        return

    check(manifests["version"].get("DefaultLocale") == "en-US", "version manifest: DefaultLocale is not en-US")
    locale = manifests["defaultLocale"]
    for key, value in (("PackageLocale", "en-US"), ("Publisher", "Orvanta"), ("PackageName", "Orvanta Calendar"),
                       ("License", "MIT"), ("ReleaseNotesUrl", NOTES)):
        check(locale.get(key) == value, f"locale manifest: {key} is {locale.get(key)!r}, expected {value!r}")
    check(bool(locale.get("ShortDescription")), "locale manifest: no ShortDescription")

    installers = {entry.get("InstallerType"): entry for entry in manifests["installer"].get("Installers", [])}
    check(sorted(installers) == ["msi", "zip"], f"installer manifest: installers {sorted(installers)}")
    entry = installers.get("msi", {})
    check(entry.get("Architecture") == "x64", "MSI: architecture is not x64")
    check(entry.get("Scope") == "user", "MSI: scope is not user")
    check(entry.get("InstallerUrl") == f"{BASE}/{name}.msi", f"MSI: address {entry.get('InstallerUrl')!r}")
    check(str(entry.get("InstallerSha256", "")).lower() == sha256(msi), "MSI: the SHA-256 is not the MSI's beside it")
    product_code = msi_property(msi, "ProductCode")
    check(product_code and entry.get("ProductCode") == product_code,
          f"MSI: product code {entry.get('ProductCode')!r}, the MSI's is {product_code!r}")
    check(entry.get("UpgradeBehavior") in ("install", "uninstallPrevious"), "MSI: no upgrade behaviour")
    apps = entry.get("AppsAndFeaturesEntries", [{}])[0]
    check(apps.get("ProductCode") == product_code and apps.get("UpgradeCode") == msi_property(msi, "UpgradeCode")
          and apps.get("DisplayVersion") == version, "MSI: the Installed-apps entry does not match the MSI")

    entry = installers.get("zip", {})
    check(entry.get("NestedInstallerType") == "portable", "zip: not a portable installer")
    # Run from where it was unpacked, not through a link in a shared folder, which the program would
    # take for its own (help, settings file, scripts).
    check(entry.get("ArchiveBinariesDependOnPath") is True, "zip: ArchiveBinariesDependOnPath is not true")
    check(entry.get("InstallerUrl") == f"{BASE}/{name}.zip", f"zip: address {entry.get('InstallerUrl')!r}")
    check(str(entry.get("InstallerSha256", "")).lower() == sha256(archive), "zip: the SHA-256 is not the zip's beside it")
    nested = [item.get("RelativeFilePath", "") for item in entry.get("NestedInstallerFiles", [])]
    inside = zipfile.ZipFile(archive).namelist()
    check(len(nested) == 1 and nested[0].replace("\\", "/") in inside and nested[0].endswith("\\Calendar.exe"),
          f"zip: nested files {nested}, the zip holds {inside}")

    # Without a download address, no manifests (and none left from before).
    pack(bin_dir, out)
    left = [f for f in os.listdir(out) if f.endswith(".yaml")]
    check(not left, f"without ORVANTA_DOWNLOAD_BASE manifests were written: {left}")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
    if failures:
        sys.exit(1)
    print("manifests: parse, and name the files beside them by hash and product code")
