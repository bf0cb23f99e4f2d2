#include "Controls.h"
#include <algorithm>
#include <commctrl.h>

namespace vcl {

static const wchar_t kObjectProp[] = L"Zedtap.Control";

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
}

TWinControl::TWinControl(TComponent* owner, TWinControl* parent) : TComponent(owner), parent_(parent) {}

TWinControl::~TWinControl() {
    if (handle_) {
        HWND window = handle_;
        Detach();
        DestroyWindow(window);
    }
}

TWinControl* TWinControl::FromHandle(HWND window) {
    return window ? static_cast<TWinControl*>(GetPropW(window, kObjectProp)) : nullptr;
}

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
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw EOSError(L"RegisterClassEx", GetLastError());
}

void TWinControl::CreateOwnWindow(const wchar_t* className, const wchar_t* text, DWORD style,
                                  DWORD exStyle, int x, int y, int width, int height) {
    HWND parentWindow = parent_ ? parent_->Handle() : nullptr;
    HWND window = CreateWindowExW(exStyle, className, text, style, x, y, width, height, parentWindow,
                                  nullptr, GetModuleHandleW(nullptr), this);
    if (!window) throw EOSError(L"CreateWindowEx", GetLastError());
}

void TWinControl::CreateSystemControl(const wchar_t* className, const wchar_t* text, DWORD style,
                                      DWORD exStyle) {
    HWND parentWindow = parent_ ? parent_->Handle() : nullptr;
    HWND window = CreateWindowExW(exStyle, className, text, style | WS_CHILD, 0, 0, 0, 0, parentWindow,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) throw EOSError(L"CreateWindowEx", GetLastError());
    Attach(window);
    if (!SetWindowSubclass(window, ControlSubclassProc, 0, reinterpret_cast<DWORD_PTR>(this))) {
        Detach();
        DestroyWindow(window);
        throw EOSError(L"SetWindowSubclass", GetLastError());
    }
    subclassed_ = true;
    SendMessageW(window, WM_SETFONT, SendMessageW(parentWindow, WM_GETFONT, 0, 0), FALSE);
}

void TWinControl::Attach(HWND window) {
    handle_ = window;
    SetPropW(window, kObjectProp, this);
}

void TWinControl::Detach() {
    if (!handle_) return;
    if (subclassed_) RemoveWindowSubclass(handle_, ControlSubclassProc, 0);
    subclassed_ = false;
    RemovePropW(handle_, kObjectProp);
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    handle_ = nullptr;
}

LRESULT CALLBACK TWinControl::OwnWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self && message == WM_NCCREATE) {
        self = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->Attach(window);
    }
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->Dispatch(message, wParam, lParam);
}

LRESULT CALLBACK TWinControl::ControlSubclassProc(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                                  UINT_PTR, DWORD_PTR data) {
    return reinterpret_cast<TWinControl*>(data)->Dispatch(message, wParam, lParam);
}

LRESULT TWinControl::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = handle_;
    LRESULT result = 0;
    try {
        if (message == WM_COMMAND && lParam) {
            if (auto* child = FromHandle(reinterpret_cast<HWND>(lParam)))
                if (child != this && child->CommandNotify(HIWORD(wParam), result)) return result;
        } else if (message == WM_NOTIFY) {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (auto* child = FromHandle(header->hwndFrom))
                if (child != this && child->Notify(header, result)) return result;
        }
        result = WndProc(message, wParam, lParam);
    } catch (...) {
        HandleWindowProcException(std::current_exception());
        result = 0;
    }
    if (message == WM_NCDESTROY && handle_ == window) {
        Detach();
        HandleDestroyed();
    }
    return result;
}

LRESULT TWinControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultHandler(message, wParam, lParam);
}

LRESULT TWinControl::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    if (subclassed_) return DefSubclassProc(handle_, message, wParam, lParam);
    return DefWindowProcW(handle_, message, wParam, lParam);
}

bool TWinControl::CommandNotify(WORD, LRESULT&) { return false; }
bool TWinControl::Notify(NMHDR*, LRESULT&) { return false; }

bool TWinControl::Visible() const { return handle_ && (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE); }

void TWinControl::SetVisible(bool visible) {
    if (handle_) ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

bool TWinControl::Enabled() const { return handle_ && IsWindowEnabled(handle_); }

void TWinControl::SetEnabled(bool enabled) {
    if (handle_) EnableWindow(handle_, enabled);
}

std::wstring TWinControl::Text() const {
    if (!handle_) return {};
    int n = GetWindowTextLengthW(handle_);
    std::wstring text(n + 1, L'\0');
    n = GetWindowTextW(handle_, text.data(), n + 1);
    text.resize(n > 0 ? n : 0);
    return text;
}

void TWinControl::SetText(const std::wstring& text) {
    if (handle_) SetWindowTextW(handle_, text.c_str());
}

RECT TWinControl::BoundsRect() const {
    RECT r{};
    if (!handle_) return r;
    GetWindowRect(handle_, &r);
    if (HWND parent = GetParent(handle_)) MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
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

} // namespace vcl
