#include "Forms.h"
#include <algorithm>
#include <commctrl.h>

namespace vcl {

static TApplication theApplication;
TApplication* Application = &theApplication;

void HandleWindowProcException(std::exception_ptr error) noexcept {
    if (Application) Application->HandleException(error);
}

TForm::TForm(TComponent* owner, const wchar_t* className, const wchar_t* caption, int clientWidth,
             int clientHeight)
    : TWinControl(owner, nullptr) {
    RegisterOwnClass(className, CS_DBLCLKS, GetSysColorBrush(COLOR_BTNFACE));
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    CreateOwnWindow(className, caption, style, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                    frame.right - frame.left, frame.bottom - frame.top);
}

TForm::~TForm() = default;

void TForm::AfterConstruction() {
    Realign();
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        Realign();
        return 0;
    case WM_DESTROY:
        if (Application->MainForm() == this) PostQuitMessage(0);
        break;
    }
    return DefaultHandler(message, wParam, lParam);
}

static std::wstring DefaultTitle() {
    wchar_t path[MAX_PATH + 1]{};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    std::wstring name(path, n);
    size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
    return name;
}

TApplication::TApplication() : TComponent(nullptr), Title(DefaultTitle()) {}

TApplication::~TApplication() {
    // Forms go before the application window they may refer to.
    DestroyComponents();
    if (handle_) DestroyWindow(handle_);
    Application = nullptr;
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS |
                                             ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    if (handle_) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = AppWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TApplication";
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw EOSError(L"RegisterClassEx", GetLastError());
    // Hidden, untitled and a tool window: no taskbar button and no row in any window list.
    handle_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"TApplication", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, wc.hInstance, nullptr);
    if (!handle_) throw EOSError(L"CreateWindowEx", GetLastError());
}

LRESULT CALLBACK TApplication::AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Activation that lands on the application window belongs to the main window.
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && Application) {
        if (TForm* main = Application->MainForm()) {
            if (main->Handle() && IsWindowVisible(main->Handle())) {
                SetActiveWindow(main->Handle());
                return 0;
            }
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TApplication::adopt(TForm* form) { forms_.push_back(form); }

int TApplication::Run() {
    if (mainForm_ && mainForm_->Handle()) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        GetStartupInfoW(&startup);
        int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
        ShowWindow(mainForm_->Handle(), show);
        UpdateWindow(mainForm_->Handle());
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

HWND TApplication::ActiveFormHandle() const {
    HWND active = GetActiveWindow();
    if (!active && handle_) active = GetLastActivePopup(handle_);
    return active;
}

void TApplication::ShowException(std::exception_ptr error) {
    std::wstring message = MessageOf(error);
    MessageBoxW(GetActiveWindow(), message.c_str(), Title.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
    try {
        ShowException(error);
    } catch (...) {
        // Nothing left to report with: the message box itself failed.
    }
}

} // namespace vcl
