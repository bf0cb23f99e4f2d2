// Keeps one processor busy, for the tests and benchmarks that must run on a loaded machine.
//   Spinner.exe [seconds]      (default 600; the caller ends it earlier)
#include <windows.h>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const ULONGLONG seconds = argc > 1 ? _wtoi(argv[1]) : 600;
    const ULONGLONG end = GetTickCount64() + seconds * 1000;
    volatile unsigned long long sink = 0;
    while (GetTickCount64() < end)
        for (int i = 0; i < 1000000; ++i) sink = sink + i;
    return 0;
}
