#!/usr/bin/env python3
"""Shows that size-breakdown.py counts a link map's bytes where they belong: a small map with one
input section of each kind, a long section name wrapped onto two lines, a section the link dropped
and an import thunk, against totals worked out by hand."""
import os
import runpy
import sys
import tempfile

# The script itself, loaded from its file (its name is no module name); its main does not run.
script = runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), "size-breakdown.py"))

GCC = "/usr/lib/gcc/x86_64-w64-mingw32/12-win32"
LIB = "/usr/lib/gcc/x86_64-w64-mingw32/12-win32/../../../../x86_64-w64-mingw32/lib"
MAP = f"""Archive member included to satisfy reference by file (symbol)

{GCC}/libstdc++.a(eh_alloc.o)
                              CMakeFiles/Zedtap.dir/vcl/ComCtrls.cpp.obj (symbol from plugin) (__cxa_free_exception)

Discarded input sections

 .text          0x0000000000000000       0x40 {GCC}/libstdc++.a(string-inst.o)

Linker script and memory map

.text           0x0000000140001000     0x2000
 *(.text)
 .text          0x0000000140001000      0x530 {LIB}/crt2u.o
                0x00000001400014d0                WinMainCRTStartup
 .text          0x0000000140001530      0x100 /tmp/ccuf2lb5.ltrans0.ltrans.o
                0x0000000140001540                wWinMain
 .text$_ZN10__cxxabiv112_GLOBAL__N_14pool4freeEPv
                0x0000000140001630       0x80 {GCC}/libstdc++.a(eh_alloc.o)
 *fill*         0x00000001400016b0        0x8
 .text          0x00000001400016b8        0x8 {LIB}/libuser32.a(libuser32s00104.o)
 .text          0x00000001400016c0       0x20 {GCC}/libgcc_eh.a(unwind-seh.o)
.pdata          0x0000000140003000      0x200
 .pdata         0x0000000140003000       0x24 /tmp/ccuf2lb5.ltrans0.ltrans.o
 .pdata         0x0000000140003024        0xc {GCC}/libstdc++.a(eh_alloc.o)
.idata          0x0000000140004000      0x200
 .idata$7       0x0000000140004000        0x4 {LIB}/libuser32.a(libuser32s00104.o)
.rsrc           0x0000000140005000      0x600
 .rsrc          0x0000000140005000      0x5d8 CMakeFiles/Zedtap.dir/resources/Zedtap.rc.res
"""

# 0x100 of ours; 0x80 + 0x20 of the C++ runtime; the start-up object's 0x530; 0x24 + 0xc of
# unwind entries; 0x5d8 of resources. The dropped 0x40, the fill and the thunk count nowhere.
EXPECTED = {"our code": 256, "C++ runtime": 160, "C runtime": 1328, "unwind tables": 48, "resources": 1496}
# A 4,096-byte file: the rest is 4096 - 3288 = 808 bytes.
EXPECTED_LINE = ("x 4096 bytes (4.0 KB): our code 0.2 KB, C++ runtime 0.2 KB, C runtime 1.3 KB, "
                 "unwind tables 0.0 KB, resources 1.5 KB, headers, imports and padding 0.8 KB")


def main():
    failed = False
    totals = script["breakdown"](MAP.splitlines(keepends=True))
    if totals != EXPECTED:
        print(f"FAIL totals {totals}, expected {EXPECTED}")
        failed = True
    else:
        print(f"ok   totals {totals}")
    with tempfile.TemporaryDirectory() as folder:
        map_path, exe = os.path.join(folder, "x.map"), os.path.join(folder, "x.exe")
        with open(map_path, "w") as f:
            f.write(MAP)
        with open(exe, "wb") as f:
            f.write(bytes(4096))
        line = script["line_for"]("x", map_path, exe)
    if line != EXPECTED_LINE:
        print(f"FAIL line {line!r}, expected {EXPECTED_LINE!r}")
        failed = True
    else:
        print(f"ok   line {line}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
