// How the survey's cost grows with the number of windows: makes 100, 1,000 and 3,000 hidden
// top-level windows of its own, surveys the real desktop and prints milliseconds per window.
#include "Survey.h"
#include "uMain.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vcl;

namespace {

double SurveyMilliseconds() {
    auto start = std::chrono::steady_clock::now();
    RefreshWindowList();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    Application->Initialize();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZedtapBenchWindow";
    RegisterClassW(&wc);
    Form1 = new TForm1(nullptr);

    std::printf("survey benchmark: median of 3 surveys per size\n");
    std::printf("%8s %8s %12s %14s\n", "windows", "rows", "survey ms", "ms per window");
    std::vector<HWND> windows;
    double firstPerWindow = 0;
    for (int size : {100, 1000, 3000}) {
        while (int(windows.size()) < size) {
            wchar_t title[32];
            wsprintfW(title, L"bench window %d", int(windows.size()));
            windows.push_back(CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                              nullptr, wc.hInstance, nullptr));
        }
        std::vector<double> runs;
        for (int i = 0; i < 3; ++i) runs.push_back(SurveyMilliseconds());
        std::sort(runs.begin(), runs.end());
        double median = runs[1];
        int rows = Form1->ListView1->Items->Count();
        double perWindow = median / rows;
        if (firstPerWindow == 0) firstPerWindow = perWindow;
        std::printf("%8d %8d %12.1f %14.4f  (%.2fx the cost per window at %d)\n", size, rows, median, perWindow,
                    perWindow / firstPerWindow, 100);
    }
    for (HWND w : windows) DestroyWindow(w);
    delete Form1;
    Form1 = nullptr;
    return 0;
}
