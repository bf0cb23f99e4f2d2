#!/usr/bin/env python3
"""Shows that release-pack.py writes the archives with nothing of the machine in them: on a small
checkout made here (two stand-in executables, a version resource, a license), under a time zone
5:45 ahead of UTC and a private umask, the entries come in their order with the time of
SOURCE_DATE_EPOCH in UTC, MS-DOS attributes and no compression; and a version resource whose
versions disagree is refused."""
import os
import subprocess
import sys
import tempfile
import zipfile

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "release-pack.py")
COMMIT = "0123456789abcdef0123456789abcdef01234567"
EPOCH = "1797535685"  # 2026-12-17 19:28:05 UTC; a zip time counts in 2 s, so 19:28:04

RC = """VS_VERSION_INFO VERSIONINFO
FILEVERSION 2,3,4,5
PRODUCTVERSION 2,3,4,5
{
            VALUE "FileVersion", "2.3.4.5"
            VALUE "ProductVersion", "%s"
}
"""

README_WIN32 = (
    "Zedtap 2.3.4.5, 32-bit Windows\r\n"
    "\r\n"
    "Zedtap sends the Undo keystroke, Ctrl+Z, to another program's window as many times as you ask.\r\n"
    "Start Zedtap.exe (there is nothing to install; Windows Vista or later), pick a window in the\r\n"
    "list, set the number of loops and press \"Send CTRL-Z to selected\".\r\n"
    "\r\n"
    "Built from the commit 0123456789abcdef0123456789abcdef01234567 of Zedtap's sources\r\n"
    "(dated 2026-12-17 19:28:05 UTC), which rebuilds to the same bytes on a Debian machine: see \"Verify a\r\n"
    "download\" in the repository's README.\r\n"
    "\r\n"
    "Zedtap is free software under the MIT license: see LICENSE.\r\n")

EXES = {"win64": b"MZ sixty-four", "win32": b"MZ thirty-two"}


def checkout(root, product_version):
    for build, data in EXES.items():
        os.makedirs(os.path.join(root, "build", build))
        with open(os.path.join(root, "build", build, "Zedtap.exe"), "wb") as f:
            f.write(data)
    os.makedirs(os.path.join(root, "resources"))
    with open(os.path.join(root, "resources", "Zedtap.rc"), "w") as f:
        f.write(RC % product_version)
    with open(os.path.join(root, "LICENSE"), "w") as f:
        f.write("MIT\nlicense\n")


def pack(tmp, product_version):
    src, out = os.path.join(tmp, "src"), os.path.join(tmp, "out")
    checkout(src, product_version)
    env = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH, TZ="NPT-5:45")
    run = subprocess.run([sys.executable, TOOL, src, out, COMMIT], env=env, capture_output=True, text=True,
                         preexec_fn=lambda: os.umask(0o077))
    return run, out


def main():
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        run, out = pack(tmp, "2.3.4.5")
        if run.returncode != 0:
            print(f"FAIL the release was not packed: {run.stderr}")
            return 1
        with zipfile.ZipFile(os.path.join(out, "Zedtap-2.3.4.5-win32.zip")) as archive:
            entries = [(i.filename, i.date_time, i.create_system, i.external_attr, i.compress_type)
                       for i in archive.infolist()]
            readme = archive.read("README.txt").decode("ascii")
            exe, license_text = archive.read("Zedtap.exe"), archive.read("LICENSE")
        expected = [(name, (2026, 12, 17, 19, 28, 4), 0, 0x20, 0) for name in ("Zedtap.exe", "README.txt", "LICENSE")]
        if entries != expected:
            problems.append(f"entries {entries}, expected {expected}")
        if readme != README_WIN32:
            problems.append(f"README.txt reads {readme!r}")
        if exe != b"MZ thirty-two" or license_text != b"MIT\r\nlicense\r\n":
            problems.append(f"Zedtap.exe {exe!r}, LICENSE {license_text!r}")
        with open(os.path.join(out, "SHA256SUMS")) as f:
            names = [line.split("  ")[1] for line in f.read().splitlines()]
        wanted = ["win64/Zedtap.exe", "win32/Zedtap.exe", "Zedtap-2.3.4.5-win64.zip", "Zedtap-2.3.4.5-win32.zip"]
        if names != wanted:
            problems.append(f"SHA256SUMS names {names}, expected {wanted}")
        with open(os.path.join(out, "win64", "Zedtap.exe"), "rb") as f:
            if f.read() != b"MZ sixty-four":
                problems.append("win64/Zedtap.exe is not the build's")
    with tempfile.TemporaryDirectory() as tmp:
        run, _ = pack(tmp, "2.3.4.6")
        if run.returncode == 0 or "versions differ" not in run.stderr:
            problems.append(f"a resource of two versions was packed: exit code {run.returncode}, {run.stderr}")
    for problem in problems:
        print(f"FAIL {problem}")
    if not problems:
        print("ok   entries, times, attributes, README.txt, SHA256SUMS; two versions refused")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
