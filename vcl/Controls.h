#pragma once
// Components and windowed controls: ownership, the window procedure, notification reflection.
#include "System.h"
#include <memory>
#include <vector>

namespace vcl {

// A component is freed by its owner, after everything created later than it (reverse order).
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    TComponent* Owner() const { return owner_; }

protected:
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

// Holds one window. System control classes are subclassed; our own classes share one window
// procedure that finds the object in GWLP_USERDATA. Either way a message reaches WndProc, and an
// exception from a handler stops at that boundary and goes to the application's error report.
class TWinControl : public TComponent {
public:
    TWinControl(TComponent* owner, TWinControl* parent);
    ~TWinControl() override;

    HWND Handle() const { return handle_; }
    bool HandleAllocated() const { return handle_ != nullptr; }
    TWinControl* Parent() const { return parent_; }

    bool Visible() const;
    virtual void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    std::wstring Text() const;
    void SetText(const std::wstring& text);
    RECT BoundsRect() const;  // relative to the parent's client area
    void SetBounds(int left, int top, int width, int height);
    RECT ClientRect() const;

    static TWinControl* FromHandle(HWND window);

protected:
    // Registers one of our own window classes once per process; failure is an error.
    static void RegisterOwnClass(const wchar_t* name, UINT style, HBRUSH background);
    void CreateOwnWindow(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                         int x, int y, int width, int height);
    void CreateSystemControl(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle);

    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);
    // Notifications a parent received about this control (WM_COMMAND, WM_NOTIFY).
    virtual bool CommandNotify(WORD code, LRESULT& result);
    virtual bool Notify(NMHDR* header, LRESULT& result);
    // After the window is gone; the object may live on.
    virtual void HandleDestroyed() {}

private:
    static LRESULT CALLBACK OwnWindowProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK ControlSubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void Attach(HWND window);
    void Detach();

    TWinControl* parent_;
    HWND handle_ = nullptr;
    bool subclassed_ = false;
};

// Hands an exception that stopped at a window procedure to the application's error report.
void HandleWindowProcException(std::exception_ptr error) noexcept;

} // namespace vcl
