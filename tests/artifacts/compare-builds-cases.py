#!/usr/bin/env python3
"""Shows that compare-builds.py finds and names what differs between two builds, on small files
laid out by hand: a PE32+ header with one section, and a zip archive that stores it. The
expected reports are written out in full; the offsets follow from the layouts below."""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import zlib

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "compare-builds.py")

STAMP = 0x6B2437C4  # 1797535684: 2026-12-17 19:28:04 UTC
CLOCK = 0x6B2448A0  # 1797540000, 4316 s later: 20:40:00
CODE = b"\x31\xc0\xc3"  # xor eax, eax; ret


def pe(stamp, checksum, code=CODE, tail=b""):
    """1,024 bytes: the PE header at 0x80 as GNU ld puts it, so the time stamp is at 0x88 and the
    checksum at 0xd8; one section, .text, at 0x200."""
    dos = b"MZ" + bytes(0x3A) + struct.pack("<I", 0x80) + bytes(0x40)
    coff = b"PE\0\0" + struct.pack("<HHIIIHH", 0x8664, 1, stamp, 0, 0, 0xF0, 0x22)
    optional = struct.pack("<HBBIIIII", 0x20B, 2, 40, 0x200, 0, 0, 0x1000, 0x1000)
    optional += struct.pack("<QIIHHHHHHIIII", 0x140000000, 0x1000, 0x200, 4, 0, 0, 0, 5, 2, 0, 0x2000, 0x200, checksum)
    optional += struct.pack("<HHQQQQII", 2, 0, 0x200000, 0x1000, 0x100000, 0x1000, 0, 16) + bytes(16 * 8)
    section = b".text\0\0\0" + struct.pack("<IIIIIIHHI", 0x10, 0x1000, 0x200, 0x200, 0, 0, 0, 0, 0x60000020)
    headers = dos + coff + optional + section
    assert len(dos) == 0x80 and len(headers) == 0x1B0
    return headers + bytes(0x200 - len(headers)) + code + bytes(0x200 - len(code)) + tail


def zip_of(dos_time, data):
    """A zip archive of Zedtap.exe, stored: the local header at 0 (its time at 0xa, its CRC at
    0xe), the data at 0x28, the central directory entry after it (its time at +0xc, its CRC at
    +0x10), then the end record. For a 1,024-byte program the entry is at 0x428."""
    name, crc, size = b"Zedtap.exe", zlib.crc32(data), len(data)
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, dos_time, 0x5D91, crc, size, size, len(name), 0)
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, dos_time, 0x5D91, crc, size, size,
                          len(name), 0, 0, 0, 0, 0x20, 0)
    start = len(local) + len(name) + size
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central) + len(name), start, 0)
    return local + name + data + central + name + end


# DOS times: 19:28:04 is (19 << 11) | (28 << 5) | 2 = 0x9b82; 20:40:00 is (20 << 11) | (40 << 5) = 0xa500.
# The CRC-32s of the two programs, 0x7a6acc25 and 0xdd1eff8f, are zlib's.
FIRST = {"win64/Zedtap.exe": pe(STAMP, 0x217CF), "Zedtap-1.0.0.0-win64.zip": zip_of(0x9B82, pe(STAMP, 0x217CF))}

CASES = [
    ("a build stamped with the wall clock",
     FIRST, {"win64/Zedtap.exe": pe(CLOCK, 0x228AA), "Zedtap-1.0.0.0-win64.zip": zip_of(0xA500, pe(CLOCK, 0x228AA))}, 1,
     """win64/Zedtap.exe: DIFFERENT
  first  sha256 86b150ab8ff53a07a68b16a3563dc38e408c6cabc0632806ba9493557c8190f9, 1024 bytes
  second sha256 1adc21678c7530676aee628d43eedf8f5cbf0bd297206166a0ccbc788f6e885a, 1024 bytes
  4 bytes differ in 2 runs:
  0x88-0x89  COFF header TimeDateStamp: 0x6b2437c4 (2026-12-17 19:28:04 UTC) against 0x6b2448a0 (2026-12-17 20:40:00 UTC)
  0xd8-0xd9  optional header CheckSum: 0x000217cf against 0x000228aa
Zedtap-1.0.0.0-win64.zip: DIFFERENT
  first  sha256 cf394079309b04dae172c60c292870465ce3c480431274b46d5bda074736eb04, 1142 bytes
  second sha256 0df64e3801b6ec465042822a9525f9093aa09fdba5e07aa1745aa3637f6dd68e, 1142 bytes
  16 bytes differ in 6 runs:
  0xa-0xb  Zedtap.exe local header modification time: 0x9b82 against 0xa500
  0xe-0x11  Zedtap.exe local header CRC-32: 0x7a6acc25 against 0xdd1eff8f
  0xb0-0xb1  Zedtap.exe data (+0x88, COFF header TimeDateStamp): c437 against a048
  0x100-0x101  Zedtap.exe data (+0xd8, optional header CheckSum): cf17 against aa28
  0x434-0x435  Zedtap.exe central directory entry modification time: 0x9b82 against 0xa500
  0x438-0x43b  Zedtap.exe central directory entry CRC-32: 0x7a6acc25 against 0xdd1eff8f
"""),
    ("the same builds", FIRST, FIRST, 0,
     """win64/Zedtap.exe: same, sha256 86b150ab8ff53a07a68b16a3563dc38e408c6cabc0632806ba9493557c8190f9
Zedtap-1.0.0.0-win64.zip: same, sha256 cf394079309b04dae172c60c292870465ce3c480431274b46d5bda074736eb04
"""),
    # Two bytes of code one apart make one run; the rest of the second is past the section's end.
    ("other code, a longer file",
     FIRST, {"win64/Zedtap.exe": pe(STAMP, 0x217CF, b"\x33\xc0\xc2", b"\0\0\0\0"),
             "Zedtap-1.0.0.0-win64.zip": FIRST["Zedtap-1.0.0.0-win64.zip"]}, 1,
     """win64/Zedtap.exe: DIFFERENT
  first  sha256 86b150ab8ff53a07a68b16a3563dc38e408c6cabc0632806ba9493557c8190f9, 1024 bytes
  second sha256 50f3153563ff1d028dbd950e3000aa2904aa48c3472a50276f40eac9500a8013, 1028 bytes
  2 bytes differ in 1 run:
  0x200-0x202  section .text (+0x0): 31c0c3 against 33c0c2
  the second has 4 bytes more at its end
Zedtap-1.0.0.0-win64.zip: same, sha256 cf394079309b04dae172c60c292870465ce3c480431274b46d5bda074736eb04
"""),
    ("an archive missing from the second", FIRST, {"win64/Zedtap.exe": FIRST["win64/Zedtap.exe"]}, 1,
     """win64/Zedtap.exe: same, sha256 86b150ab8ff53a07a68b16a3563dc38e408c6cabc0632806ba9493557c8190f9
Zedtap-1.0.0.0-win64.zip: MISSING from second
"""),
]


def write(folder, files):
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "SHA256SUMS"), "w") as f:
        for name, data in files.items():
            f.write(f"{hashlib.sha256(data).hexdigest()}  {name}\n")


def main():
    failed = False
    for title, first, second, code, expected in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            write(os.path.join(tmp, "first"), first)
            write(os.path.join(tmp, "second"), second)
            run = subprocess.run([sys.executable, TOOL, "first", "second"], cwd=tmp, capture_output=True, text=True)
        if run.stdout != expected or run.returncode != code:
            print(f"FAIL {title}: exit code {run.returncode} (expected {code}), printed:\n{run.stdout}{run.stderr}"
                  f"expected:\n{expected}")
            failed = True
        else:
            print(f"ok   {title}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
