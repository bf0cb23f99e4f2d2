#include "Controls.h"
#include "Handle.h"
#include <algorithm>
#include <commctrl.h>

namespace vcl {

// Attach stores the object under this property name and Detach removes it, so both must use the
// same string as FromHandle.
static const wchar_t kObjectProp[] = L"Zedtap.Control";

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

// Owned components go first, while this object's list still exists; then it takes itself off its
// owner's list, so the owner will not delete it a second time.
TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

// Deletes in reverse order of creation. The list is read afresh on each turn because a destructor
// may delete siblings, which then take themselves off it.
void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        // With the owner cleared, the destructor skips its search of a list this entry has already
        // left.
        last->owner_ = nullptr;
        delete last;
    }
}

// ---- run-time lookups of newer system calls ----

namespace {

// Gives null when the module or the function is missing, so callers must test the pointer. A
// library loaded here is not released, which lets callers keep the pointer in a static.
template <class F>
F SystemProc(const wchar_t* module, const char* name) {
    HMODULE dll = GetModuleHandleW(module);
    if (!dll) {
        // Loaded from the system folder only, never from beside the program.
        wchar_t path[MAX_PATH];
        UINT n = GetSystemDirectoryW(path, MAX_PATH);
        // Counts the folder, the backslash and the name; the terminator needs one place more,
        // hence >= and not >. A folder of 19 characters and a name of 11 give 31, well under
        // MAX_PATH.
        if (n == 0 || n + 1 + lstrlenW(module) >= MAX_PATH) return nullptr;
        path[n] = L'\\';
        lstrcpyW(path + n + 1, module);
        dll = LoadLibraryW(path);
    }
    return dll ? reinterpret_cast<F>(GetProcAddress(dll, name)) : nullptr;
}

} // namespace

// Tries the window's own value, then its monitor's, then the screen's, and last the design value,
// so the result is above zero and can be used as a divisor. The lookups are static and run once.
int WindowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto getDpiForWindow = SystemProc<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (getDpiForWindow && window)
        if (UINT dpi = getDpiForWindow(window)) return int(dpi);
    // Windows 8.1 to 10 1511; shcore is loaded only where user32 cannot answer.
    static const auto getDpiForMonitor =
        getDpiForWindow ? nullptr : SystemProc<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    // A null window is accepted here: the nearest-monitor flag still yields a monitor for it.
    if (getDpiForMonitor) {
        UINT x = 0, y = 0;
        HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        if (monitor && SUCCEEDED(getDpiForMonitor(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && y) return int(y);
    }
    const os::ScreenDC screen(GetDC(nullptr));
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : layout::DesignDpi;
}

// Leaves the window as it is when the theme library lacks one of the three functions or visual
// styles are off for the program or the system.
void SetExplorerTheme(HWND window) {
    using IsThemedFn = BOOL(WINAPI*)();
    using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    static const auto isAppThemed = SystemProc<IsThemedFn>(L"uxtheme.dll", "IsAppThemed");
    static const auto isThemeActive = SystemProc<IsThemedFn>(L"uxtheme.dll", "IsThemeActive");
    static const auto setWindowTheme = SystemProc<SetWindowThemeFn>(L"uxtheme.dll", "SetWindowTheme");
    if (isAppThemed && isThemeActive && setWindowTheme && isAppThemed() && isThemeActive())
        setWindowTheme(window, L"Explorer", nullptr);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* owner, TWinControl* parent) : TComponent(owner), parent_(parent) {
    // Creation order is kept, and it is the order in which Realign hands the children to the
    // layout.
    if (parent_) parent_->controls_.push_back(this);
}

TWinControl::~TWinControl() {
    // The window goes while the parent and child links still stand, since destroying it also
    // destroys child windows, whose objects then handle their last messages.
    DestroyHandle();
    // The children are not deleted here. Clearing their link keeps their own destructors from
    // reaching into this object's list afterwards.
    for (TWinControl* child : controls_) child->parent_ = nullptr;
    if (parent_) {
        auto& siblings = parent_->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

// Detaches before destroying, so the closing messages no longer reach this object: its virtual
// methods are not called from the destructor, and HandleDestroyed is not raised on this route.
void TWinControl::DestroyHandle() {
    if (!handle_) return;
    HWND window = handle_;
    Detach();
    DestroyWindow(window);
}

// Allocated apart from the control because it may have to outlive it: when another procedure sits
// on top, the chain still calls ControlWindowProc and needs next. A null self marks that state.
struct TWinControl::ControlHook {
    TWinControl* self;
    WNDPROC next;
};

// Returns null for a window without an object. The procedure has to be checked before the user
// data is read, as that slot holds the object itself for own windows but a ControlHook for system
// controls.
TWinControl* TWinControl::FromHandle(HWND window) {
    if (!window) return nullptr;
    // The window's own slots are read in the process; a property costs a trip to Wine's server.
    // Only where somebody else's procedure is on top is the property asked.
    const LONG_PTR proc = GetWindowLongPtrW(window, GWLP_WNDPROC);
    if (proc == reinterpret_cast<LONG_PTR>(OwnWindowProc))
        return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (proc == reinterpret_cast<LONG_PTR>(ControlWindowProc)) {
        auto* hook = reinterpret_cast<ControlHook*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        return hook ? hook->self : nullptr;
    }
    return static_cast<TWinControl*>(GetPropW(window, kObjectProp));
}

// May be called before each window creation: a class already registered under the name is left
// untouched, and its style and background are not compared with the arguments.
void TWinControl::RegisterOwnClass(const wchar_t* name, UINT style, HBRUSH background) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (GetClassInfoExW(instance, name, &wc)) return;
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = OwnWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    // A class that appeared between the query and this call counts as success.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw EOSError(L"RegisterClassEx", GetLastError());
}

HWND MakeWindow(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                int width, int height, HWND parent, void* param) {
    HWND window = CreateWindowExW(exStyle, className, text, style, x, y, width, height, parent, nullptr,
                                  GetModuleHandleW(nullptr), param);
    if (!window) throw EOSError(L"CreateWindowEx", GetLastError());
    return window;
}

void TWinControl::CreateOwnWindow(const wchar_t* className, const wchar_t* text, DWORD style,
                                  DWORD exStyle, int x, int y, int width, int height, HWND ownerWindow) {
    HWND parentWindow = parent_ ? parent_->Handle() : ownerWindow;
    MakeWindow(exStyle, className, text, style, x, y, width, height, parentWindow, this);
}

void TWinControl::CreateSystemControl(const wchar_t* className, const wchar_t* text, DWORD style,
                                      DWORD exStyle) {
    HWND parentWindow = parent_ ? parent_->Handle() : nullptr;
    HWND window = MakeWindow(exStyle, className, text, style | WS_CHILD, 0, 0, 0, 0, parentWindow);
    Attach(window);
    // Subclassed by hand: the common controls' subclassing looks its data up in a window
    // property at every message, which under Wine is a round trip to the server each time.
    auto* hook = new ControlHook{this, nullptr};
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hook));
    SetLastError(0);
    hook->next = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlWindowProc)));
    if (!hook->next) {
        const DWORD error = GetLastError();
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete hook;
        Detach();
        DestroyWindow(window);
        throw EOSError(L"SetWindowLongPtr", error);
    }
    hook_ = hook;
    subclassed_ = true;
    if (HFONT font = Font()) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void TWinControl::Attach(HWND window) {
    handle_ = window;
    SetPropW(window, kObjectProp, this);
}

// Does nothing on a second call. It leaves the window alive; destroying it is up to the caller.
void TWinControl::Detach() {
    if (!handle_) return;
    if (subclassed_) {
        // Put back the control's own procedure where nobody subclassed it after us; otherwise
        // the hook stays in the chain, passing everything on, until the window is gone.
        hook_->self = nullptr;
        // Only with our procedure on top can the chain be restored and the hook freed. Otherwise
        // the later procedure still holds ours as its next, and the user data must go on pointing
        // to the hook.
        if (GetWindowLongPtrW(handle_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(ControlWindowProc)) {
            SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook_->next));
            SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
            delete hook_;
        }
        hook_ = nullptr;
    } else
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    subclassed_ = false;
    RemovePropW(handle_, kObjectProp);
    handle_ = nullptr;
}

LRESULT CALLBACK TWinControl::OwnWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE find no object and get the default handling. The same
    // happens after Detach has emptied the slot.
    if (!self && message == WM_NCCREATE) {
        self = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->Attach(window);
    }
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->Dispatch(message, wParam, lParam);
}

LRESULT CALLBACK TWinControl::ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* hook = reinterpret_cast<ControlHook*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!hook) return DefWindowProcW(window, message, wParam, lParam);
    // Left behind by an object that is gone, it passes everything on.
    const LRESULT result = hook->self ? hook->self->Dispatch(message, wParam, lParam)
                                      : CallWindowProcW(hook->next, window, message, wParam, lParam);
    // A hook that could not unhook itself (subclassed after us) goes with the window. Read
    // again: the object may have unhooked and freed it while the message was handled.
    if (message == WM_NCDESTROY)
        if (auto* left = reinterpret_cast<ControlHook*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            delete left;
        }
    return result;
}

// What a parent is told about a child goes to the child's object, as the child's own event.
bool TWinControl::Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // True means the child handled the notice and result is the answer for the sender; false sends
    // the message on to this control's WndProc. The test against this keeps a control from
    // treating its own window as a child.
    switch (message) {
    case WM_COMMAND:
        if (auto* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this)
            return child->CommandNotify(HIWORD(wParam), result);
        break;
    case WM_NOTIFY:
        if (auto* child = FromHandle(reinterpret_cast<NMHDR*>(lParam)->hwndFrom); child && child != this)
            return child->Notify(reinterpret_cast<NMHDR*>(lParam), result);
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        if (auto* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this)
            return child->CtlColor(reinterpret_cast<HDC>(wParam), result);
        break;
    }
    return false;
}

LRESULT TWinControl::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handling a message can detach the window, so the handle is remembered and compared before
    // the later steps use it.
    HWND window = handle_;
    LRESULT result = 0;
    try {
        // Commands from menus and accelerators carry a zero lParam, name no child window, and so
        // go straight to WndProc.
        if (!(lParam && Reflect(message, wParam, lParam, result))) result = WndProc(message, wParam, lParam);
        // Runs after WndProc has dealt with the new size. A minimized window is skipped, as its
        // client area has no room to divide.
        if (message == WM_SIZE && wParam != SIZE_MINIMIZED && handle_ == window && !controls_.empty()) Realign();
    } catch (...) {
        // An exception must not travel through the system code that called the window procedure,
        // so it is handed over here and the message answers 0.
        HandleWindowProcException(std::current_exception());
        result = 0;
    }
    // Reached when the system destroys the window, for instance along with its parent. Detach
    // comes first, so HandleDestroyed runs with no handle.
    if (message == WM_NCDESTROY && handle_ == window) {
        Detach();
        HandleDestroyed();
    }
    return result;
}

LRESULT TWinControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Own windows store no font and answer with the inherited one; a system control remembers what
    // WM_SETFONT gave it and answers for itself.
    if (message == WM_GETFONT && !subclassed_) return reinterpret_cast<LRESULT>(Font());
    return DefaultHandler(message, wParam, lParam);
}

// Needs an attached window, since both branches pass handle_ on; a system control's message goes
// to the procedure that was there before the hook.
LRESULT TWinControl::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    if (subclassed_) return CallWindowProcW(hook_->next, handle_, message, wParam, lParam);
    return DefWindowProcW(handle_, message, wParam, lParam);
}

// The three defaults decline the notice, which makes Reflect return false and leaves the message
// to the parent.
bool TWinControl::CommandNotify(WORD, LRESULT&) { return false; }
bool TWinControl::Notify(NMHDR*, LRESULT&) { return false; }
bool TWinControl::CtlColor(HDC, LRESULT&) { return false; }

// Reads the window's own style bit, so a control shown inside a hidden parent still counts as
// visible.
bool TWinControl::Visible() const { return handle_ && (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE); }

void TWinControl::SetVisible(bool visible) {
    // SW_SHOWNA shows the window without activating it.
    if (handle_) ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

bool TWinControl::Enabled() const { return handle_ && IsWindowEnabled(handle_); }

void TWinControl::SetEnabled(bool enabled) {
    if (handle_) EnableWindow(handle_, enabled);
}

bool TWinControl::TabStop() const { return handle_ && (GetWindowLongW(handle_, GWL_STYLE) & WS_TABSTOP); }

void TWinControl::SetTabStop(bool tabStop) {
    if (!handle_) return;
    LONG style = GetWindowLongW(handle_, GWL_STYLE);
    SetWindowLongW(handle_, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
    if (handle_) ::SetFocus(handle_);
}

std::wstring TWinControl::Text() const {
    if (!handle_) return {};
    int n = GetWindowTextLengthW(handle_);
    // One place more for the terminator: for "abc" the length is 3, the buffer 4 and the copied
    // count 3. The reported length may exceed the real one, so the copied count decides the final
    // size.
    std::wstring text(n + 1, L'\0');
    n = GetWindowTextW(handle_, text.data(), n + 1);
    text.resize(n > 0 ? n : 0);
    return text;
}

void TWinControl::SetText(const std::wstring& text) {
    if (handle_) SetWindowTextW(handle_, text.c_str());
}

// A child's rectangle is relative to its parent's client area, a top-level window's to the screen.
// With the parent's client area starting at screen x 100, a child at screen x 150 gives left 50.
RECT TWinControl::BoundsRect() const {
    RECT r{};
    if (!handle_) return r;
    GetWindowRect(handle_, &r);
    // For a top-level window GetParent can return its owner, so the child style is tested as well.
    if (HWND parent = GetParent(handle_); parent && (GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    if (handle_) SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT TWinControl::ClientRect() const {
    RECT r{};
    if (handle_) GetClientRect(handle_, &r);
    return r;
}

// The setters below only store a value; the control moves when the parent lays out all its
// children again.
void TWinControl::RequestRealign() {
    if (parent_) parent_->Realign();
}

// Climbs the parent chain, so one loading ancestor holds back layout for everything beneath it;
// without a parent the answer is no.
bool TWinControl::Loading() const { return parent_ && parent_->Loading(); }

void TWinControl::SetAlign(TAlign align) {
    align_ = align;
    RequestRealign();
}

void TWinControl::SetAlignWithMargins(bool value) {
    alignWithMargins_ = value;
    RequestRealign();
}

void TWinControl::SetMargins(const TMargins& margins) {
    margins_ = margins;
    RequestRealign();
}

// Stored in design units and scaled at each layout, so the stored value stays valid when the pixel
// density changes.
void TWinControl::SetDesignWidth(int width) {
    designWidth_ = width;
    RequestRealign();
}

void TWinControl::SetDesignHeight(int height) {
    designHeight_ = height;
    RequestRealign();
}

int TWinControl::PixelsPerInch() const { return parent_ ? parent_->PixelsPerInch() : layout::DesignDpi; }

HFONT TWinControl::Font() const { return parent_ ? parent_->Font() : nullptr; }

int TWinControl::ScaleValue(int designValue) const {
    return layout::Scale(designValue, PixelsPerInch(), layout::DesignDpi);
}

// A client rectangle starts at 0,0, so its right and bottom serve as width and height.
layout::TRect TWinControl::AlignArea() const {
    RECT r = ClientRect();
    return layout::TRect{0, 0, r.right, r.bottom};
}

// Calls made without a window, without children or while loading are dropped, not queued, so a
// layout is needed again once loading is over.
void TWinControl::Realign() {
    if (!handle_ || controls_.empty() || Loading()) return;
    std::vector<layout::TAlignedChild> children;
    children.reserve(controls_.size());
    for (const TWinControl* c : controls_) {
        layout::TAlignedChild child;
        child.Align = c->align_;
        child.AlignWithMargins = c->alignWithMargins_;
        child.Margins = TMargins{ScaleValue(c->margins_.Left), ScaleValue(c->margins_.Top),
                                 ScaleValue(c->margins_.Right), ScaleValue(c->margins_.Bottom)};
        // An unaligned child enters with its present place, turned from edges into sizes: left 10
        // and right 110 give width 100. It stays in the list so that indexes match controls_.
        if (c->align_ == alNone) {
            RECT r = c->BoundsRect();
            child.Bounds = layout::TRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
        } else {
            // Starts from the design size, not the current one, so repeated layouts do not build
            // on earlier stretching or rounding.
            child.Bounds = layout::TRect{0, 0, ScaleValue(c->designWidth_), ScaleValue(c->designHeight_)};
        }
        children.push_back(child);
    }
    const std::vector<layout::TRect> places = layout::AlignChildren(AlignArea(), children);
    // Relies on one place per child in the same order. A child resized here gets WM_SIZE and lays
    // out its own children in Dispatch.
    for (size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i]->align_ != alNone)
            controls_[i]->SetBounds(places[i].Left, places[i].Top, places[i].Width, places[i].Height);
}

// Works from the top down, because a child's layout depends on the size its parent gives it. It
// also reaches children whose size did not change and who therefore got no WM_SIZE.
void TWinControl::RealignTree() {
    Realign();
    for (TWinControl* child : controls_) child->RealignTree();
}

// Windows are given the handle, not a copy of the font, so the font must stay alive while they use
// it. A control without a window is passed over, but its children are still visited.
void TWinControl::ApplyFontTree(HFONT font) {
    if (handle_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    for (TWinControl* child : controls_) child->ApplyFontTree(font);
}

} // namespace vcl
