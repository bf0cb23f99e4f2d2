#!/usr/bin/env python3
"""Prints where the bytes of a shipped executable go, from the link map that the link wrote.

Usage: size-breakdown.py NAME MAP EXE [NAME MAP EXE ...]
One line per executable: its size, then our code, the C++ runtime, the C runtime, the unwind
tables, the resources, and the rest (headers, imports, relocations, alignment padding).
"""
import os
import re
import sys

# Output sections whose every byte is one kind, whoever put it there.
SECTION_KINDS = {
    ".pdata": "unwind tables",
    ".xdata": "unwind tables",
    ".eh_frame": "unwind tables",
    ".rsrc": "resources",
}
# Output sections left to the rest: import tables, relocations, the thread-local and CRT lists.
REST_SECTIONS = {".idata", ".reloc", ".edata", ".CRT", ".tls", ".endjunk", ".bss"}

# The runtime libraries by the name of their archive or start-up object.
CXX_RUNTIME = re.compile(r"(^|/)lib(stdc\+\+|supc\+\+|gcc|gcc_eh)\.a\(")
C_RUNTIME = re.compile(r"(^|/)(lib(mingw32|mingwex|msvcrt[a-z0-9-]*|moldname|winpthread|pthread)\.a\(|"
                       r"crt[a-z0-9]*\.o$|crtbegin\.o$|crtend\.o$)")
# Import libraries of Windows' DLLs: their thunks and name tables are import machinery.
IMPORT_LIBRARY = re.compile(r"(^|/)lib[a-z0-9_]+\.a\(lib[a-z0-9_]+s\d+\.o\)$|\.a\(d\d+\.o\)$")

KINDS = ["our code", "C++ runtime", "C runtime", "unwind tables", "resources"]

# An input section line: " .name  0xADDRESS  0xSIZE  file"; a long name puts the rest on the
# next line.
INPUT = re.compile(r"^ (\S+)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(\S.*)$")
INPUT_NAME_ONLY = re.compile(r"^ (\S+)$")
INPUT_REST = re.compile(r"^\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(\S.*)$")
OUTPUT = re.compile(r"^(\.\S+)(\s+0x[0-9a-fA-F]+\s+0x[0-9a-fA-F]+)?\s*$")


def kind_of(section, source):
    """The kind of one input section of an output section, or None for the rest."""
    if section in SECTION_KINDS:
        return SECTION_KINDS[section]
    if section in REST_SECTIONS or IMPORT_LIBRARY.search(source):
        return None
    if CXX_RUNTIME.search(source):
        return "C++ runtime"
    if C_RUNTIME.search(source):
        return "C runtime"
    if source.startswith("/usr/") or ".a(" in source:
        # Another library of the toolchain's: counted with the C runtime it comes with.
        return "C runtime"
    return "our code"


def breakdown(lines):
    """Bytes of each kind in the memory map part of a GNU ld map (a list of its lines)."""
    totals = dict.fromkeys(KINDS, 0)
    in_map = False
    section = None
    pending = None  # an input section name whose address and size are on the next line
    for line in lines:
        line = line.rstrip("\n")
        if not in_map:
            in_map = line.startswith("Linker script and memory map")
            continue
        m = OUTPUT.match(line)
        if m:
            section = m.group(1)
            pending = None
            continue
        if section is None:
            continue
        if pending is not None:
            m = INPUT_REST.match(line)
            pending_name, pending = pending, None
            if m:
                add(totals, section, int(m.group(2), 16), m.group(3))
                continue
        m = INPUT.match(line)
        if m:
            add(totals, section, int(m.group(3), 16), m.group(4))
            continue
        m = INPUT_NAME_ONLY.match(line)
        if m and not m.group(1).startswith("*"):
            pending = m.group(1)
    return totals


def add(totals, section, size, source):
    # The map lists the sections that the link dropped or did not place with address 0.
    kind = kind_of(section, source.strip())
    if kind is not None and size:
        totals[kind] += size


def kb(n):
    return f"{n / 1024:.1f} KB"


def line_for(name, map_path, exe):
    with open(map_path, encoding="utf-8", errors="replace") as f:
        totals = breakdown(f.readlines())
    size = os.path.getsize(exe)
    rest = size - sum(totals.values())
    parts = ", ".join(f"{kind} {kb(totals[kind])}" for kind in KINDS)
    return f"{name} {size} bytes ({kb(size)}): {parts}, headers, imports and padding {kb(rest)}"


def main(args):
    if not args or len(args) % 3:
        sys.exit(__doc__.strip().splitlines()[2])
    for i in range(0, len(args), 3):
        print(line_for(*args[i:i + 3]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
