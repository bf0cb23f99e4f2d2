#include "Survey.h"
#include "BuildWidth.h"
#include "Desktop.h"
#include "Form1.h"
#include "Handle.h"
#include "TitleCut.h"
#include <cwchar>
#include <unordered_map>

using namespace vcl;

namespace {

// The icons of one survey, one per distinct image path: each executable's icon is extracted and
// scaled once, and every row of it adds its own copy of that image to the image list. Each icon
// is destroyed when the survey ends.
class IconCache {
public:
    // The position of a new image for a row of this executable, or -1 when it has no icon.
    int AddImage(const std::wstring& path, TImageList& images) {
        auto [at, isNew] = icons_.try_emplace(path);
        Entry& entry = at->second;
        if (isNew) {
            // The shell may write a path of up to MAX_PATH characters back into this buffer.
            wchar_t iconPath[MAX_PATH];
            wmemcpy(iconPath, path.c_str(), path.size() + 1);
            WORD iconIndex = 0;
            entry.icon.SetHandle(desktop::ExtractAssociatedIconW(GetModuleHandleW(nullptr), iconPath, &iconIndex));
            entry.image = images.MakeImage(&entry.icon);
        }
        return images.AddImage(entry.image);
    }

private:
    struct Entry {
        TIcon icon;
        TIconImage image;
    };
    std::unordered_map<std::wstring, Entry> icons_;
};

// What EnumWindows carries to each step: the rows, the icons so far, and an error that stopped
// the enumeration.
struct SurveyContext {
    TListItems* Items;
    IconCache Icons;
    std::exception_ptr Error;
};

std::wstring GetProcessImagePath(DWORD processId) {
    std::wstring result;
    // Closed right after the query.
    const os::ProcessHandle process(desktop::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process) return result;
    result.resize(257);
    DWORD size = 256;
    if (desktop::QueryFullProcessImageNameW(process.get(), 0, result.data(), &size) && size < 256)
        result.resize(size);
    else
        result.clear();
    return result;
}

void AddWindowRow(HWND window, SurveyContext& survey) {
    DWORD processId = 0;
    desktop::GetWindowThreadProcessId(window, &processId);
    if (desktop::GetWindowOwnerLong(window, buildwidth::kOwnerIndex) != 0) return;

    std::wstring title = WindowTitle(window);
    std::wstring path = GetProcessImagePath(processId);
    if (path.empty() || title.empty()) return;

    TListItem* row = survey.Items->Add();
    try {
        row->SetImageIndex(survey.Icons.AddImage(path, *Form1->ImageList1));
        row->SetCaption(path);
        row->SubItems->Add(title);
        row->SubItems->Add(buildwidth::WindowHandleText(window));
        row->SubItems->Add(buildwidth::HandleText(std::uint32_t(processId)));
    } catch (...) {
        // A half-made row would have no path or no handle; the finished rows stay.
        row->Delete();
        throw;
    }
}

BOOL CALLBACK CountWindowProc(HWND, LPARAM context) {
    ++*reinterpret_cast<int*>(context);
    return TRUE;
}

BOOL CALLBACK ListWindowProc(HWND window, LPARAM context) {
    auto* survey = reinterpret_cast<SurveyContext*>(context);
    // Nothing may unwind through EnumWindows: keep the error and stop the enumeration.
    try {
        AddWindowRow(window, *survey);
        return TRUE;
    } catch (...) {
        survey->Error = std::current_exception();
        return FALSE;
    }
}

} // namespace

// The window's title, cut after 255 units between characters. One unit more is read than is kept,
// to see whether the cut parts a surrogate pair.
std::wstring WindowTitle(HWND window) {
    constexpr int kTitleUnits = 255;
    wchar_t buffer[kTitleUnits + 2];
    buffer[0] = L'\0';
    desktop::GetWindowTextW(window, buffer, kTitleUnits + 2);
    buffer[kTitleUnits + 1] = L'\0';
    return CutBetweenCharacters(std::wstring(buffer, wcsnlen(buffer, kTitleUnits + 1)), kTitleUnits);
}

void RefreshWindowList() {
    TListView* list = Form1->ListView1;
    list->Items->Clear();
    list->SetVisible(false);
    // Room for an image per window up front: grown 4 at a time, the list would copy every image
    // added before at each growth.
    int windows = 0;
    desktop::EnumWindows(CountWindowProc, reinterpret_cast<LPARAM>(&windows));
    Form1->ImageList1->Reserve(windows);
    SurveyContext survey{list->Items, {}, nullptr};
    desktop::EnumWindows(ListWindowProc, reinterpret_cast<LPARAM>(&survey));
    // Shown again even after an error, so the rows added until then can be seen.
    list->SetVisible(true);
    if (survey.Error) std::rethrow_exception(survey.Error);
}
