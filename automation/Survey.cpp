#include "Survey.h"
#include "BuildWidth.h"
#include "Desktop.h"
#include "uMain.h"
#include <cwchar>

using namespace vcl;

namespace {

// What EnumWindows carries to each step: the rows, and an error that stopped the enumeration.
struct SurveyContext {
    TListItems* Items;
    std::exception_ptr Error;
};

// A process handle for the length of one query.
class ProcessHandle {
public:
    explicit ProcessHandle(HANDLE handle) : handle_(handle) {}
    ~ProcessHandle() {
        if (handle_) desktop::CloseHandle(handle_);
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

void AddWindowRow(HWND window, TListItems& items) {
    TIcon icon;
    WORD iconIndex = 0;
    DWORD processId = 0;
    desktop::GetWindowThreadProcessId(window, &processId);
    if (desktop::GetWindowOwnerLong(window, buildwidth::kOwnerIndex) != 0) return;

    wchar_t titleBuffer[256];
    titleBuffer[0] = L'\0';
    desktop::GetWindowTextW(window, titleBuffer, 256);
    titleBuffer[255] = L'\0';
    std::wstring title(titleBuffer, wcsnlen(titleBuffer, 256));

    std::wstring path = GetProcessImagePath(processId);
    if (path.empty() || title.empty()) return;

    TListItem* row = items.Add();
    try {
        // The shell may write a path of up to MAX_PATH characters back into this buffer.
        wchar_t iconPath[MAX_PATH];
        wmemcpy(iconPath, path.c_str(), path.size() + 1);
        icon.SetHandle(desktop::ExtractAssociatedIconW(GetModuleHandleW(nullptr), iconPath, &iconIndex));
        row->SetImageIndex(Form1->ImageList1->AddIcon(&icon));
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

} // namespace

std::wstring GetProcessImagePath(DWORD processId) {
    std::wstring result;
    ProcessHandle process(desktop::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process) return result;
    result.resize(257);
    DWORD size = 256;
    if (desktop::QueryFullProcessImageNameW(process.get(), 0, result.data(), &size) && size < 256)
        result.resize(size);
    else
        result.clear();
    return result;
}

BOOL CALLBACK ListWindowProc(HWND window, LPARAM context) {
    auto* survey = reinterpret_cast<SurveyContext*>(context);
    // Nothing may unwind through EnumWindows: keep the error and stop the enumeration.
    try {
        AddWindowRow(window, *survey->Items);
        return TRUE;
    } catch (...) {
        survey->Error = std::current_exception();
        return FALSE;
    }
}

void RefreshWindowList() {
    TListView* list = Form1->ListView1;
    list->Items->Clear();
    list->SetVisible(false);
    SurveyContext survey{list->Items, nullptr};
    desktop::EnumWindows(ListWindowProc, reinterpret_cast<LPARAM>(&survey));
    // Shown again even after an error, so the rows added until then can be seen.
    list->SetVisible(true);
    if (survey.Error) std::rethrow_exception(survey.Error);
}
