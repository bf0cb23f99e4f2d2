#!/usr/bin/env python3
"""Shows that check-pe.py refuses what it must: on executables that are not what Zedtap's must be,
it names exactly the faults they have, and on the real one none.

Usage: check-pe-faults.py OBJDUMP_X86_64 ZEDTAP_EXE OTHER_IMPORTS_EXE
"""
import os
import runpy
import sys

# The check itself, loaded from its file (its name is no module name); its main does not run.
check = runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-pe.py"))["check"]


def main(args):
    if len(args) != 3:
        sys.exit(__doc__.strip().splitlines()[3])
    objdump, zedtap, other = args
    cases = [
        ("the 64-bit program", "win64", zedtap, []),
        # One DLL too many and three missing; and, linked without stripping, a symbol table.
        ("a program with other imports", "win64", other,
         ["imports advapi32.dll", "does not import comctl32.dll", "does not import gdi32.dll",
          "does not import shell32.dll", "not stripped: it carries a symbol table"]),
        # The right imports, the wrong processor.
        ("the 64-bit program taken for the 32-bit one", "win32", zedtap,
         ["file format pei-x86-64", "architecture i386:x86-64", "optional header PE32+"]),
    ]
    failed = False
    for what, kind, exe, expected in cases:
        # Each problem's first clause names the fault; the rest explains it.
        found = [problem.split(",")[0] for problem in check(kind, objdump, exe)]
        if found != expected:
            print(f"FAIL {what} as {kind}: found {found}, expected {expected}")
            failed = True
        else:
            print(f"ok   {what} as {kind}: {found or 'no problems'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
