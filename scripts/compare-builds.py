#!/usr/bin/env python3
"""Compares two builds byte for byte and says where they differ.

Usage: compare-builds.py FIRST SECOND
FIRST and SECOND are two release folders (each with its SHA256SUMS; every file it names is
compared) or two files. Each file's SHA-256 is printed; where two files differ, every run of
differing bytes is named by what lies there in the first file: the PE header's field, the
section, or, in a zip archive, the entry's header field or data. Exit code 0 when all are the same.
"""
import bisect
import hashlib
import os
import struct
import sys
import time

SHOWN_RUNS = 20  # runs of differing bytes shown per file; the rest are counted
MERGE_GAP = 8  # differing bytes closer than this, in one region, make one run

DOS_HEADER = [("e_magic", 2), ("e_cblp", 2), ("e_cp", 2), ("e_crlc", 2), ("e_cparhdr", 2),
              ("e_minalloc", 2), ("e_maxalloc", 2), ("e_ss", 2), ("e_sp", 2), ("e_csum", 2),
              ("e_ip", 2), ("e_cs", 2), ("e_lfarlc", 2), ("e_ovno", 2), ("e_res", 8), ("e_oemid", 2),
              ("e_oeminfo", 2), ("e_res2", 20), ("e_lfanew", 4)]
COFF_HEADER = [("Machine", 2), ("NumberOfSections", 2), ("TimeDateStamp", 4),
               ("PointerToSymbolTable", 4), ("NumberOfSymbols", 4), ("SizeOfOptionalHeader", 2),
               ("Characteristics", 2)]


def optional_header(wide):
    """The optional header's fields; wide: PE32+, whose addresses and sizes are 8 bytes."""
    w = 8 if wide else 4
    return ([("Magic", 2), ("MajorLinkerVersion", 1), ("MinorLinkerVersion", 1), ("SizeOfCode", 4),
             ("SizeOfInitializedData", 4), ("SizeOfUninitializedData", 4), ("AddressOfEntryPoint", 4),
             ("BaseOfCode", 4)] + ([] if wide else [("BaseOfData", 4)]) +
            [("ImageBase", w), ("SectionAlignment", 4), ("FileAlignment", 4),
             ("MajorOperatingSystemVersion", 2), ("MinorOperatingSystemVersion", 2),
             ("MajorImageVersion", 2), ("MinorImageVersion", 2), ("MajorSubsystemVersion", 2),
             ("MinorSubsystemVersion", 2), ("Win32VersionValue", 4), ("SizeOfImage", 4),
             ("SizeOfHeaders", 4), ("CheckSum", 4), ("Subsystem", 2), ("DllCharacteristics", 2),
             ("SizeOfStackReserve", w), ("SizeOfStackCommit", w), ("SizeOfHeapReserve", w),
             ("SizeOfHeapCommit", w), ("LoaderFlags", 4), ("NumberOfRvaAndSizes", 4)])


DIRECTORIES = ["export", "import", "resource", "exception", "certificate", "base relocation", "debug",
               "architecture", "global pointer", "TLS", "load configuration", "bound import",
               "import address table", "delay import", "CLR runtime", "reserved"]
SECTION_HEADER = [("Name", 8), ("VirtualSize", 4), ("VirtualAddress", 4), ("SizeOfRawData", 4),
                  ("PointerToRawData", 4), ("PointerToRelocations", 4), ("PointerToLinenumbers", 4),
                  ("NumberOfRelocations", 2), ("NumberOfLinenumbers", 2), ("Characteristics", 4)]
ZIP_LOCAL = [("signature", 4), ("version needed", 2), ("flags", 2), ("method", 2),
             ("modification time", 2), ("modification date", 2), ("CRC-32", 4),
             ("compressed size", 4), ("size", 4), ("name length", 2), ("extra length", 2)]
ZIP_CENTRAL = [("signature", 4), ("made by", 2), ("version needed", 2), ("flags", 2), ("method", 2),
               ("modification time", 2), ("modification date", 2), ("CRC-32", 4),
               ("compressed size", 4), ("size", 4), ("name length", 2), ("extra length", 2),
               ("comment length", 2), ("disk", 2), ("internal attributes", 2),
               ("external attributes", 4), ("local header offset", 4)]
ZIP_END = [("signature", 4), ("disk", 2), ("central directory's disk", 2), ("entries on this disk", 2),
           ("entries", 2), ("central directory size", 4), ("central directory offset", 4),
           ("comment length", 2)]


class Layout:
    """Named regions of a file: (start, size, name, is_field), sorted by start."""

    def __init__(self):
        self.regions = []

    def add(self, start, size, name, field=False):
        if size > 0:
            self.regions.append((start, size, name, field))

    def fields(self, start, prefix, table):
        for name, size in table:
            self.add(start, size, f"{prefix} {name}", True)
            start += size
        return start

    def find(self, offset):
        """The region that holds offset, or None (the regions do not overlap)."""
        if not hasattr(self, "_starts"):
            self.regions.sort(key=lambda r: r[0])
            self._starts = [r[0] for r in self.regions]
        i = bisect.bisect_right(self._starts, offset) - 1
        if i >= 0 and offset < self.regions[i][0] + self.regions[i][1]:
            return self.regions[i]
        return None


def pe_layout(data):
    layout = Layout()
    layout.fields(0, "DOS header", DOS_HEADER)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    layout.add(64, pe - 64, "DOS stub")
    layout.add(pe, 4, "PE signature", True)
    coff = pe + 4
    sections, opt_size = struct.unpack_from("<H", data, coff + 2)[0], struct.unpack_from("<H", data, coff + 16)[0]
    opt = layout.fields(coff, "COFF header", COFF_HEADER)
    wide = struct.unpack_from("<H", data, opt)[0] == 0x20B
    at = layout.fields(opt, "optional header", optional_header(wide))
    count = struct.unpack_from("<I", data, at - 4)[0]
    for i in range(min(count, 16)):
        at = layout.fields(at, f"data directory {DIRECTORIES[i]}", [("RVA", 4), ("Size", 4)])
    at = opt + opt_size
    first_raw = len(data)
    for i in range(sections):
        name = data[at:at + 8].rstrip(b"\0").decode("ascii", "replace")
        size, raw = struct.unpack_from("<II", data, at + 16)
        at = layout.fields(at, f"section header {name}", SECTION_HEADER)
        if size:
            layout.add(raw, size, f"section {name}")
            first_raw = min(first_raw, raw)
    layout.add(at, first_raw - at, "header padding")
    ends = [s + n for s, n, name, _ in layout.regions if name.startswith("section ")]
    end = max(ends + [at])
    layout.add(end, len(data) - end, "after the last section")
    return layout


def zip_layout(data):
    layout = Layout()
    end = data.rfind(b"PK\5\6")
    layout.fields(end, "end of central directory", ZIP_END)
    entries, cd = struct.unpack_from("<H", data, end + 10)[0], struct.unpack_from("<I", data, end + 16)[0]
    at = cd
    for _ in range(entries):
        n, m, k = struct.unpack_from("<HHH", data, at + 28)
        local = struct.unpack_from("<I", data, at + 42)[0]
        csize = struct.unpack_from("<I", data, at + 20)[0]
        name = data[at + 46:at + 46 + n].decode("utf-8", "replace")
        rest = layout.fields(at, f"{name} central directory entry", ZIP_CENTRAL)
        layout.add(rest, n + m + k, f"{name} central directory entry's name, extra field and comment")
        at = rest + n + m + k
        ln, lm = struct.unpack_from("<HH", data, local + 26)
        rest = layout.fields(local, f"{name} local header", ZIP_LOCAL)
        layout.add(rest, ln + lm, f"{name} local header's name and extra field")
        layout.add(rest + ln + lm, csize, f"{name} data")
    return layout


def layout_of(data):
    """The file's named regions, as far as it can be read; None for a file of no known kind."""
    try:
        if data[:2] == b"MZ" and len(data) >= 64:
            pe = struct.unpack_from("<I", data, 0x3C)[0]
            if data[pe:pe + 4] == b"PE\0\0":
                return pe_layout(data)
        if data[:4] == b"PK\3\4":
            return zip_layout(data)
    except (struct.error, IndexError):
        pass
    return None


def runs(a, b, layout):
    """Runs of differing bytes over the common length: (start, end, region), end exclusive."""
    found = []
    for offset in range(min(len(a), len(b))):
        if a[offset] == b[offset]:
            continue
        region = layout.find(offset) if layout else None
        if found and found[-1][2] == region and offset - found[-1][1] < MERGE_GAP:
            found[-1][1] = offset + 1
        else:
            found.append([offset, offset + 1, region])
    return found


def value(data, start, size, name):
    """A field's value as a number (fields are little-endian), a time stamp also as a date."""
    number = int.from_bytes(data[start:start + size], "little")
    text = f"0x{number:0{size * 2}x}"
    if name.endswith("TimeDateStamp"):
        text += time.strftime(" (%Y-%m-%d %H:%M:%S UTC)", time.gmtime(number))
    return text


def describe(start, end, region, a, b):
    where = f"0x{start:x}" if end - start == 1 else f"0x{start:x}-0x{end - 1:x}"
    if region is None:
        name, first, second = "(no known part)", a[start:end], b[start:end]
        return f"{where}  {name}: {shown(first)} against {shown(second)}"
    r_start, r_size, name, field = region
    if field:
        return f"{where}  {name}: {value(a, r_start, r_size, name)} against {value(b, r_start, r_size, name)}"
    # An archive's executable is named down to its own header field or section.
    inner = layout_of(a[r_start:r_start + r_size]) if name.endswith(" data") else None
    inner = inner.find(start - r_start) if inner else None
    within = f", {inner[2]}" if inner else ""
    return (f"{where}  {name} (+0x{start - r_start:x}{within}): {shown(a[start:end])} against "
            f"{shown(b[start:end])}")


def shown(data):
    return data[:16].hex() + ("..." if len(data) > 16 else "")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def compare(name, a, b):
    """Prints how one pair of files compares; returns whether they are the same."""
    if a == b:
        print(f"{name}: same, sha256 {sha256(a)}")
        return True
    print(f"{name}: DIFFERENT")
    print(f"  first  sha256 {sha256(a)}, {len(a)} bytes")
    print(f"  second sha256 {sha256(b)}, {len(b)} bytes")
    layout = layout_of(a)
    found = runs(a, b, layout)
    differing = sum(1 for x, y in zip(a, b) if x != y)
    kind = "" if layout else ", a file of no known kind"
    runs_text = "1 run" if len(found) == 1 else f"{len(found)} runs"
    print(f"  {differing} bytes differ in {runs_text}{kind}:")
    for start, end, region in found[:SHOWN_RUNS]:
        print("  " + describe(start, end, region, a, b))
    if len(found) > SHOWN_RUNS:
        print(f"  ... and {len(found) - SHOWN_RUNS} runs more")
    if len(a) != len(b):
        longer = "first" if len(a) > len(b) else "second"
        print(f"  the {longer} has {abs(len(a) - len(b))} bytes more at its end")
    return False


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main(args):
    if len(args) != 2:
        sys.exit(__doc__.strip().splitlines()[2])
    first, second = args
    if not os.path.isdir(first):
        return 0 if compare(os.path.basename(first), read(first), read(second)) else 1
    sums = os.path.join(first, "SHA256SUMS")
    if not os.path.isfile(sums):
        sys.exit(f"compare-builds: no SHA256SUMS in {first}")
    names = [line.split(None, 1)[1].strip() for line in read(sums).decode("ascii").splitlines() if line]
    same = True
    for name in names:
        if not os.path.isfile(os.path.join(second, name)):
            print(f"{name}: MISSING from {second}")
            same = False
            continue
        same = compare(name, read(os.path.join(first, name)), read(os.path.join(second, name))) and same
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
