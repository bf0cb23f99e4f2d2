#!/usr/bin/env python3
"""Packs a release of Zedtap from a built checkout, every byte from the sources and one time.

Usage: release-pack.py CHECKOUT OUT COMMIT, with SOURCE_DATE_EPOCH set (seconds since 1970).
Reads CHECKOUT/build/win64/Zedtap.exe and build/win32/Zedtap.exe, the version resource in
resources/Zedtap.rc and LICENSE; writes into OUT win64/Zedtap.exe, win32/Zedtap.exe,
Zedtap-<version>-win64.zip and -win32.zip (Zedtap.exe, README.txt, LICENSE) and SHA256SUMS.

The archives' entries come in a fixed order, all with the same time (SOURCE_DATE_EPOCH read as
UTC, as the zip format has no time zone) and the same attributes, and are stored uncompressed:
deflated bytes would depend on the build machine's zlib too.
"""
import hashlib
import os
import re
import sys
import time
import zipfile

BUILDS = (("win64", "64-bit"), ("win32", "32-bit"))

README = """Zedtap {version}, {bits} Windows

Zedtap sends the Undo keystroke, Ctrl+Z, to another program's window as many times as you ask.
Start Zedtap.exe (there is nothing to install; Windows Vista or later), pick a window in the
list, set the number of loops and press "Send CTRL-Z to selected".

Built from the commit {commit} of Zedtap's sources
(dated {date} UTC), which rebuilds to the same bytes on a Debian machine: see "Verify a
download" in the repository's README.

Zedtap is free software under the MIT license: see LICENSE.
"""


def version(rc_text):
    """The version resource's product version, once it agrees with the file version and the
    numbers: one version, written four times in the resource."""
    numbers = {}
    for key in ("FILEVERSION", "PRODUCTVERSION"):
        m = re.search(rf"^{key}\s+(\d+),(\d+),(\d+),(\d+)\s*$", rc_text, re.MULTILINE)
        if not m:
            sys.exit(f"release-pack: no {key} in the version resource")
        numbers[key] = ".".join(m.groups())
    for key in ("FileVersion", "ProductVersion"):
        m = re.search(rf'VALUE\s+"{key}",\s*"([^"]*)"', rc_text)
        if not m:
            sys.exit(f"release-pack: no {key} in the version resource")
        numbers[key] = m.group(1)
    if len(set(numbers.values())) != 1:
        sys.exit(f"release-pack: the version resource's versions differ: {numbers}")
    return numbers["ProductVersion"]


def entry(name, stamp):
    """One archive entry's header: the same time, system and attributes on any machine."""
    info = zipfile.ZipInfo(name, date_time=time.gmtime(stamp)[:6])
    info.compress_type = zipfile.ZIP_STORED
    info.create_system = 0  # MS-DOS: no Unix owner or mode bits from the build machine
    info.external_attr = 0x20  # the DOS archive bit alone, as Windows' own zip writer sets it
    return info


def write_zip(path, members, stamp):
    """members: (name, bytes) in their order in the archive."""
    with open(path, "wb") as raw, zipfile.ZipFile(raw, "w") as archive:
        for name, data in members:
            archive.writestr(entry(name, stamp), data)


def crlf(text):
    return text.replace("\n", "\r\n").encode("ascii")


def main(args):
    if len(args) != 3 or not os.environ.get("SOURCE_DATE_EPOCH", "").isdigit():
        sys.exit(__doc__.strip().splitlines()[2])
    checkout, out, commit = args
    stamp = int(os.environ["SOURCE_DATE_EPOCH"])
    with open(os.path.join(checkout, "resources", "Zedtap.rc"), encoding="ascii") as f:
        ver = version(f.read())
    with open(os.path.join(checkout, "LICENSE"), encoding="ascii") as f:
        license_text = crlf(f.read())
    date = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(stamp))
    exes, archives = [], []
    for build, bits in BUILDS:
        with open(os.path.join(checkout, "build", build, "Zedtap.exe"), "rb") as f:
            exe = f.read()
        os.makedirs(os.path.join(out, build), exist_ok=True)
        with open(os.path.join(out, build, "Zedtap.exe"), "wb") as f:
            f.write(exe)
        readme = crlf(README.format(version=ver, bits=bits, commit=commit, date=date))
        archive = f"Zedtap-{ver}-{build}.zip"
        write_zip(os.path.join(out, archive),
                  [("Zedtap.exe", exe), ("README.txt", readme), ("LICENSE", license_text)], stamp)
        exes.append(f"{build}/Zedtap.exe")
        archives.append(archive)
    lines = []
    for name in exes + archives:
        with open(os.path.join(out, name), "rb") as f:
            lines.append(f"{hashlib.sha256(f.read()).hexdigest()}  {name}\n")
    with open(os.path.join(out, "SHA256SUMS"), "w", encoding="ascii", newline="\n") as f:
        f.writelines(lines)
    sys.stdout.writelines(lines)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
