#!/usr/bin/env python3
"""Checks the PE headers and the imports of Zedtap's executables with MinGW's objdump.

Usage: check-pe.py KIND OBJDUMP EXE [KIND OBJDUMP EXE ...], KIND being win64 or win32.
Each executable must be a Windows GUI program of its kind that imports exactly the DLLs listed
for it below, all of them parts of Windows: one that needs the compiler's runtime DLLs fails to
start on a clean machine, and one that imports something else has code nobody meant it to have.
"""
import os
import re
import subprocess
import sys

# format, architecture, optional header magic, largest size in bytes (the program is shipped
# stripped and built for size)
KINDS = {
    "win64": ("pei-x86-64", "i386:x86-64", "PE32+", 150 * 1024),
    "win32": ("pei-i386", "i386", "PE32", 200 * 1024),
}

# Why the program imports each DLL. Every one is part of Windows itself; the C++ and GCC runtimes
# are linked in statically, so that the program needs no DLL of the compiler's.
WHY = {
    "kernel32.dll": "processes (OpenProcess, QueryFullProcessImageNameW, CloseHandle), lstrcmpW, Sleep",
    "user32.dll": "windows and messages, EnumWindows, SetForegroundWindow, SendInput",
    "gdi32.dll": "the window's font (CreateFontW), the labels' colours, the screen's density on old systems",
    "shell32.dll": "the executables' icons (ExtractAssociatedIconW)",
    "comctl32.dll": "the common controls: InitCommonControlsEx, the image list, window subclassing",
    "msvcrt.dll": "the C runtime that MinGW-w64 builds on",
}
# Exactly what each executable imports: any other DLL, or one of these missing, fails the check.
# uxtheme.dll is loaded at run time where there is one, so it is no import.
IMPORTS = {
    "win64": ["comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "shell32.dll", "user32.dll"],
    "win32": ["comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "shell32.dll", "user32.dll"],
}


def check(kind, objdump, exe):
    """Returns the list of problems found in one executable."""
    fmt, arch, magic, limit = KINDS[kind]
    run = subprocess.run([objdump, "-f", "-p", exe], capture_output=True, text=True)
    if run.returncode != 0:
        return [f"{objdump} failed on {exe}: {run.stderr.strip()}"]
    out = run.stdout
    problems = []

    def field(pattern, what):
        m = re.search(pattern, out, re.MULTILINE)
        if not m:
            problems.append(f"no {what} in objdump's output")
        return m.group(1) if m else None

    seen = {}
    for key, pattern, expected in (
        ("file format", r"file format (\S+)", fmt),
        ("architecture", r"^architecture: ([^,\s]+)", arch),
        ("optional header", r"^Magic\s+\S+\s+\((\S+)\)", magic),
    ):
        seen[key] = field(pattern, key)
        if seen[key] is not None and seen[key] != expected:
            problems.append(f"{key} {seen[key]}, expected {expected}")
    found = field(r"^Subsystem\s+([0-9a-fA-F]+)", "subsystem")
    if found is not None and int(found, 16) != 2:
        problems.append(f"subsystem {int(found, 16)}, expected 2 (Windows GUI)")

    dlls = sorted({name.lower() for name in re.findall(r"DLL Name:\s*(\S+)", out)})
    expected = IMPORTS[kind]
    for name in dlls:
        if name not in expected:
            problems.append(f"imports {name}, which Zedtap does not use")
    for name in expected:
        if name not in dlls:
            problems.append(f"does not import {name}, which it needs for {WHY.get(name, 'no reason written down')}")
    size = os.path.getsize(exe)
    if size > limit:
        problems.append(f"{size} bytes, more than {limit}")
    if re.search(r"flags 0x[0-9a-fA-F]+:\n[^\n]*\bHAS_SYMS\b", out):
        problems.append("not stripped: it carries a symbol table")
    print(f"{exe}: {seen['file format']}, {seen['optional header']}, subsystem {found}, "
          f"imports {', '.join(dlls)}, {size} bytes ({size // 1024} KB of at most {limit // 1024} KB)")
    return problems


def main(args):
    if not args or len(args) % 3:
        sys.exit(__doc__.strip().splitlines()[2])
    failed = False
    for i in range(0, len(args), 3):
        kind, objdump, exe = args[i:i + 3]
        if kind not in KINDS:
            sys.exit(f"unknown kind {kind}")
        for problem in check(kind, objdump, exe):
            print(f"FAIL {exe}: {problem}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
