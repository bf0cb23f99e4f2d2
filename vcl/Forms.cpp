#include "Forms.h"
#include "Graphics.h"
#include <commctrl.h>

namespace vcl {

static TApplication theApplication;
TApplication* Application = &theApplication;

void HandleWindowProcException(std::exception_ptr error) noexcept {
    if (Application) Application->HandleException(error);
}

namespace {

// Not in the headers for the oldest system served.
constexpr UINT kWmDpiChanged = 0x02E0;

constexpr int kFontHeight = -11;  // at 96 dpi: 8 points
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

template <class F>
F User32Proc(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name));
}

RECT FrameFor(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
    using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Proc<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, clientWidth, clientHeight};
    if (!(adjustForDpi && adjustForDpi(&frame, style, FALSE, exStyle, UINT(dpi))))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return frame;
}

int MetricFor(int index, int dpi) {
    using MetricForDpiFn = int(WINAPI*)(int, UINT);
    static const auto metricForDpi = User32Proc<MetricForDpiFn>("GetSystemMetricsForDpi");
    return metricForDpi ? metricForDpi(index, UINT(dpi)) : GetSystemMetrics(index);
}

} // namespace

// ---- TForm ----

TForm::TForm(TComponent* owner, const wchar_t* className, const wchar_t* caption, int clientWidth,
             int clientHeight)
    : TWinControl(owner, nullptr), loading_(Application && Application->CreatingForm()) {
    RegisterOwnClass(className, CS_DBLCLKS, GetSysColorBrush(COLOR_BTNFACE));
    DWORD exStyle = 0;
    HWND ownerWindow = nullptr;
    if (Application && Application->CreatingMainForm()) {
        if (Application->MainFormOnTaskBar)
            exStyle |= WS_EX_APPWINDOW;
        else
            ownerWindow = Application->Handle();
    }
    RECT frame = FrameFor(clientWidth, clientHeight, kFormStyle, exStyle, layout::DesignDpi);
    CreateOwnWindow(className, caption, kFormStyle, exStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    frame.right - frame.left, frame.bottom - frame.top, ownerWindow);
    // Only now is the monitor known that the system chose for the window.
    dpi_ = WindowDpi(Handle());
    MakeFont();
    if (dpi_ != layout::DesignDpi) SetClientSize(ScaleValue(clientWidth), ScaleValue(clientHeight));
    if (HICON icon = Application ? Application->Icon() : nullptr) {
        SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
}

TForm::~TForm() {
    // The controls go first, while the window and the font they use are still there. A form
    // that is freed is no longer the main window: freeing it is no request to end the program.
    DestroyComponents();
    if (Application) Application->FormDestroyed(this);
    DestroyHandle();
}

void TForm::MakeFont() {
    os::FontHandle font(CreateFontW(ScaleValue(kFontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    if (!font) throw EOutOfResources(L"Unable to create the window's font");
    ApplyFontTree(font.get());
    // The controls let go of the old font only now.
    font_ = std::move(font);
}

void TForm::SetClientSize(int width, int height) {
    const DWORD exStyle = DWORD(GetWindowLongW(Handle(), GWL_EXSTYLE));
    RECT frame = FrameFor(width, height, DWORD(GetWindowLongW(Handle(), GWL_STYLE)), exStyle, dpi_);
    SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::LoadIconFromResource(const wchar_t* name) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!info) return;
    HGLOBAL data = LoadResource(module, info);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes) throw EOSError(L"LoadResource", GetLastError());
    iconFile_ = static_cast<const BYTE*>(bytes);
    iconFileSize_ = SizeofResource(module, info);
    MakeIcons();
}

void TForm::MakeIcons() {
    if (!iconFile_) return;
    os::IconHandle big(CreateIconFromFileImage(iconFile_, iconFileSize_, MetricFor(SM_CXICON, dpi_),
                                           MetricFor(SM_CYICON, dpi_)));
    os::IconHandle small(CreateIconFromFileImage(iconFile_, iconFileSize_, MetricFor(SM_CXSMICON, dpi_),
                                                 MetricFor(SM_CYSMICON, dpi_)));
    if (!big || !small) throw EOutOfResources(L"The window icon is damaged");
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
    // The window lets go of the old icons only now.
    bigIcon_ = std::move(big);
    smallIcon_ = std::move(small);
}

void TForm::AfterConstruction() {
    loading_ = false;
    RealignTree();
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
}

void TForm::ChangeDpi(int dpi, const RECT& suggested) {
    if (dpi <= 0) return;
    dpi_ = dpi;
    MakeFont();
    MakeIcons();
    // Sizes are scaled from the design afresh, so going back and forth leaves nothing behind.
    SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RealignTree();
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kWmDpiChanged:
        ChangeDpi(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_ACTIVATE:
        // The focus comes back to the control that had it, as it would in a dialog.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
        } else if (!HIWORD(wParam) && lastFocus_ && IsChild(Handle(), lastFocus_) && IsWindowVisible(lastFocus_) &&
                   IsWindowEnabled(lastFocus_)) {
            ::SetFocus(lastFocus_);
            return 0;
        }
        break;
    case WM_CLOSE:
        if (holdClose_) {
            closeHeld_ = true;
            return 0;
        }
        break;
    case WM_DESTROY:
        if (Application && Application->MainForm() == this) PostQuitMessage(0);
        break;
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

void TForm::HoldClose(bool hold) {
    holdClose_ = hold;
    if (hold || !closeHeld_) return;
    closeHeld_ = false;
    PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

// ---- TApplication ----

std::wstring TitleFromFileName(const std::wstring& path) {
    std::wstring name = path;
    size_t slash = name.find_last_of(L"\\/:");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return name;
}

static std::wstring ModuleFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

TApplication::TApplication() : TComponent(nullptr), Title(TitleFromFileName(ModuleFileName())) {}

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
    // Untitled, sizeless and a tool window: no taskbar button and no row in any window list.
    handle_ = MakeWindow(WS_EX_TOOLWINDOW, L"TApplication", L"", WS_POPUP, 0, 0, 0, 0, nullptr);
    icon_ = LoadIconW(wc.hInstance, L"MAINICON");
    if (icon_) {
        SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
        SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    }
}

void TApplication::ShowHandle() {
    if (handle_) ShowWindow(handle_, SW_SHOWNOACTIVATE);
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

void TApplication::FormDestroyed(TForm* form) noexcept {
    if (mainForm_ == form) mainForm_ = nullptr;
}

// No IsDialogMessage here: nothing on our windows is reached by Tab, Enter or Escape.
bool TApplication::DispatchOne(MSG& msg) {
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        exitCode_ = int(msg.wParam);
        return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

int TApplication::Run() {
    terminated_ = false;
    exitCode_ = 0;
    if (mainForm_ && mainForm_->Handle()) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        GetStartupInfoW(&startup);
        int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
        ShowWindow(mainForm_->Handle(), show);
        UpdateWindow(mainForm_->Handle());
    }
    MSG msg;
    while (!terminated_) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) msg.message = WM_QUIT;
        DispatchOne(msg);
    }
    return exitCode_;
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!DispatchOne(msg)) break;
}

void TApplication::DiscardInput() {
    MSG msg;
    static const UINT ranges[][2] = {
        {WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}, {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};
    // Under Wine, input made while we were busy may still be X events that no message stands for
    // yet; Wine 10's peek does not always turn them into messages, a zero wait for input does.
    // So: wait, take away, until nothing more comes.
    for (bool took = true; took;) {
        took = false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_INPUT, MWMO_INPUTAVAILABLE);
        for (const auto& range : ranges)
            while (PeekMessageW(&msg, nullptr, range[0], range[1], PM_REMOVE)) took = true;
    }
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
        // Nothing left to report with: the report itself failed.
    }
}

} // namespace vcl
