// What the survey costs per window against the least its system calls cost, on desktops of our
// own windows whose executable has a real icon: 100 to 10,000 windows of this process, then a
// mixed desktop of 20 processes of 5 executables with 10 windows each. Beside it, in the same
// run: the bare calls of the survey (enumeration, owner, title, process query) and the ways of
// appending an icon to an image list and rows to a list view, which decided how the survey does it.
#include "Peers.h"
#include "Survey.h"
#include "uMain.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <shellapi.h>
#include <vector>

using namespace vcl;

namespace {

double Milliseconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One survey into a new main window, as the program makes it: an empty list and image list.
double SurveyOnce(int& rows) {
    Form1 = new TForm1(nullptr);
    double ms = Milliseconds([] { RefreshWindowList(); });
    rows = Form1->ListView1->Items->Count();
    delete Form1;
    Form1 = nullptr;
    return ms;
}

// The survey's system calls alone, with nothing kept.
BOOL CALLBACK BareStep(HWND window, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (GetWindowLongPtrW(window, GWLP_HWNDPARENT)) return TRUE;
    wchar_t title[256];
    title[0] = L'\0';
    GetWindowTextW(window, title, 256);
    if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid)) {
        wchar_t path[257];
        DWORD size = 256;
        QueryFullProcessImageNameW(process, 0, path, &size);
        CloseHandle(process);
    }
    return TRUE;
}

double BareOnce() {
    return Milliseconds([] { EnumWindows(BareStep, 0); });
}

HICON OwnIcon() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    WORD index = 0;
    return ExtractAssociatedIconW(GetModuleHandleW(nullptr), path, &index);
}

constexpr UINT kImageFlags = ILC_COLORDDB | ILC_MASK;

// Milliseconds per image for n copies of one icon, each way of appending.
struct ImageWays {
    double replaceIconGrowing, replaceIconSized, smallIconSized, smallBitmapsSized, copyWithinSized;
};

ImageWays MeasureImageWays(HICON icon, int n) {
    ImageWays ways{};
    ways.replaceIconGrowing = Milliseconds([&] {
        HIMAGELIST list = ImageList_Create(16, 16, kImageFlags, 4, 4);
        for (int i = 0; i < n; ++i) ImageList_ReplaceIcon(list, -1, icon);
        ImageList_Destroy(list);
    }) / n;
    ways.replaceIconSized = Milliseconds([&] {
        HIMAGELIST list = ImageList_Create(16, 16, kImageFlags, n, 4);
        for (int i = 0; i < n; ++i) ImageList_ReplaceIcon(list, -1, icon);
        ImageList_Destroy(list);
    }) / n;
    // The icon made 16 by 16 once, so that no copy is scaled.
    HICON small = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 16, 16, 0));
    ways.smallIconSized = Milliseconds([&] {
        HIMAGELIST list = ImageList_Create(16, 16, kImageFlags, n, 4);
        for (int i = 0; i < n; ++i) ImageList_ReplaceIcon(list, -1, small);
        ImageList_Destroy(list);
    }) / n;
    ways.smallBitmapsSized = Milliseconds([&] {
        HIMAGELIST list = ImageList_Create(16, 16, kImageFlags, n, 4);
        ICONINFO info{};
        GetIconInfo(small, &info);
        for (int i = 0; i < n; ++i) ImageList_Add(list, info.hbmColor, info.hbmMask);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        ImageList_Destroy(list);
    }) / n;
    DestroyIcon(small);
    ways.copyWithinSized = Milliseconds([&] {
        HIMAGELIST list = ImageList_Create(16, 16, kImageFlags, n, 4);
        ImageList_ReplaceIcon(list, -1, icon);
        for (int i = 1; i < n; ++i) {
            ImageList_SetImageCount(list, i + 1);
            ImageList_Copy(list, i, list, 0, ILCF_MOVE);
        }
        ImageList_Destroy(list);
    }) / n;
    return ways;
}

// Milliseconds per row for n rows of four texts in a hidden report list view: rows the control
// holds itself, against rows it asks for (LVS_OWNERDATA), which cost one count for all.
struct ListWays {
    double ownRows, ownerData, ownerDataEachRow;
};

ListWays MeasureListWays(int n) {
    ListWays ways{};
    HWND parent = Form1->ListView1->Parent()->Handle();
    auto make = [&](DWORD extra) {
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT | extra, 0, 0, 600, 400, parent,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = 100;
        for (int c = 0; c < 4; ++c) SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
        return list;
    };
    HWND own = make(0);
    ways.ownRows = Milliseconds([&] {
        for (int i = 0; i < n; ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
            item.iItem = i;
            item.pszText = const_cast<wchar_t*>(L"C:\\Program Files\\Tool\\tool.exe");
            item.lParam = i;
            int at = int(SendMessageW(own, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
            for (int c = 1; c < 4; ++c) {
                LVITEMW sub{};
                sub.iSubItem = c;
                sub.pszText = const_cast<wchar_t*>(L"bench text");
                SendMessageW(own, LVM_SETITEMTEXTW, at, reinterpret_cast<LPARAM>(&sub));
            }
        }
    }) / n;
    DestroyWindow(own);
    HWND data = make(LVS_OWNERDATA);
    ways.ownerData = Milliseconds([&] { SendMessageW(data, LVM_SETITEMCOUNT, n, 0); }) / n;
    DestroyWindow(data);
    data = make(LVS_OWNERDATA);
    ways.ownerDataEachRow = Milliseconds([&] {
        for (int i = 1; i <= n; ++i)
            SendMessageW(data, LVM_SETITEMCOUNT, i, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    }) / n;
    DestroyWindow(data);
    return ways;
}

void PrintRow(const char* name, int rows, double surveyMs, double bareMs, double copyMs, double perWindowAt100) {
    const double perWindow = surveyMs / rows, bare = bareMs / rows;
    std::printf("%-9s %6d %10.1f %10.4f %10.4f %8.2fx %8.2fx", name, rows, surveyMs, perWindow, bare, perWindow / bare,
                perWindow / (bare + copyMs));
    if (perWindowAt100 > 0) std::printf(" %7.2fx", perWindow / perWindowAt100);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    const bool partsOnly = argc > 1 && std::string(argv[1]) == "--parts";
    Application->Initialize();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZedtapBenchWindow";
    RegisterClassW(&wc);

    HICON icon = OwnIcon();
    if (!icon) {
        std::printf("survey benchmark: this executable yields no icon\n");
        return 1;
    }
    const ImageWays images = MeasureImageWays(icon, 1000);
    const double extractMs = Milliseconds([] { DestroyIcon(OwnIcon()); });
    DestroyIcon(icon);
    Form1 = new TForm1(nullptr);
    const ListWays lists = MeasureListWays(3000);
    delete Form1;
    Form1 = nullptr;
    std::printf("survey benchmark, the parts (ms each):\n");
    std::printf("  one icon extraction %.4f\n", extractMs);
    std::printf("  one image appended, 1,000 copies of one icon: icon into a list growing 4 at a time %.4f,"
                " icon into a list sized up front %.4f, the icon made 16x16 once into a sized list %.4f,"
                " that small icon's bitmaps into a sized list %.4f, a copy of the first image within a sized list"
                " %.4f\n",
                images.replaceIconGrowing, images.replaceIconSized, images.smallIconSized, images.smallBitmapsSized,
                images.copyWithinSized);
    std::printf("  one row of four texts in a hidden list view, 3,000 rows: held by the control %.4f,"
                " asked for by the control (owner data) %.4f, the same with the count set at each row %.4f\n",
                lists.ownRows, lists.ownerData, lists.ownerDataEachRow);
    // The cheapest way measured above is what a row's image costs at the least.
    if (partsOnly) {
        const ImageWays more = MeasureImageWays(OwnIcon(), 4000);
        std::printf("  the same for 4,000 copies: %.4f %.4f %.4f %.4f %.4f\n", more.replaceIconGrowing,
                    more.replaceIconSized, more.smallIconSized, more.smallBitmapsSized, more.copyWithinSized);
        return 0;
    }
    const double copyMs = std::min({images.replaceIconSized, images.smallIconSized, images.smallBitmapsSized, images.copyWithinSized});

    // The test command's run of everything asks for less (ZEDTAP_BENCH_QUICK): one run of each
    // size, up to 3,000 windows.
    const bool quick = std::getenv("ZEDTAP_BENCH_QUICK") != nullptr;
    const int largest = quick ? 3000 : 10000;
    std::printf("survey benchmark: ms per window of the survey and of its bare system calls (%s)\n",
                quick ? "one run each, up to 3,000 windows; scripts/test win64 bench for 3 runs and 10,000"
                      : "median of 3 runs, 1 at 10,000");
    std::printf("%-9s %6s %10s %10s %10s %9s %9s %8s\n", "windows", "rows", "survey ms", "per window", "bare",
                "/bare", "/(bare+1 image)", "vs 100");
    std::vector<HWND> windows;
    double perWindowAt100 = 0;
    for (int size : {100, 1000, 3000, 10000}) {
        if (size > largest) break;
        while (int(windows.size()) < size) {
            wchar_t title[32];
            wsprintfW(title, L"bench window %d", int(windows.size()));
            windows.push_back(CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                              nullptr, wc.hInstance, nullptr));
        }
        const int runs = size >= 10000 || quick ? 1 : 3;
        std::vector<double> surveys, bares;
        int rows = 0;
        for (int i = 0; i < runs; ++i) {
            surveys.push_back(SurveyOnce(rows));
            bares.push_back(BareOnce());
        }
        const double survey = Median(surveys);
        PrintRow(std::to_string(size).c_str(), rows, survey, Median(bares), copyMs, perWindowAt100);
        if (perWindowAt100 == 0) perWindowAt100 = survey / rows;
    }
    for (HWND w : windows) DestroyWindow(w);

    bench::Peers peers;
    if (!peers.Start(5, 4, 10, /*shown=*/false)) {
        std::printf("survey benchmark: the peer programs could not be started\n");
        return 1;
    }
    std::vector<double> surveys, bares;
    int rows = 0;
    for (int i = 0; i < 3; ++i) {
        surveys.push_back(SurveyOnce(rows));
        bares.push_back(BareOnce());
    }
    PrintRow("mixed", rows, Median(surveys), Median(bares), copyMs, 0);
    std::printf("  (mixed: %d processes of 5 executables with 10 windows each)\n", peers.Count());
    return 0;
}
