#pragma once
// Components and windowed controls: ownership, the window procedure, notification reflection,
// alignment and the form-wide font and density.
#include "System.h"
#include "Layout.h"
#include <memory>
#include <vector>

namespace vcl {

using layout::TAlign;
using layout::TMargins;
using enum layout::TAlign;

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
//
// Sizes given to a control (SetDesignWidth, SetDesignHeight, SetMargins) are pixels at 96 dpi, as
// designed; the control's form scales them to the density of its monitor. Everything read back
// from a live window (BoundsRect, ClientRect) is in real pixels.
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
    bool TabStop() const;
    void SetTabStop(bool tabStop);
    bool Focused() const;
    void SetFocus();
    std::wstring Text() const;
    void SetText(const std::wstring& text);
    std::wstring Caption() const { return Text(); }
    void SetCaption(const std::wstring& caption) { SetText(caption); }
    RECT BoundsRect() const;  // relative to the parent's client area
    void SetBounds(int left, int top, int width, int height);
    RECT ClientRect() const;

    // Alignment in the parent: alTop/alBottom keep the design height, alLeft/alRight the design
    // width; margins count only with AlignWithMargins (3 pixels on every side by default).
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    bool AlignWithMargins() const { return alignWithMargins_; }
    void SetAlignWithMargins(bool value);
    const TMargins& Margins() const { return margins_; }
    void SetMargins(const TMargins& margins);
    void SetDesignWidth(int width);
    void SetDesignHeight(int height);

    // Places the children by their alignment; a child's own children follow on its WM_SIZE.
    void Realign();
    // True while the form this control is on is being built: alignment waits for the whole tree.
    virtual bool Loading() const;
    // Realign all the way down, also where a size did not change (after a density change).
    void RealignTree();

    // The density and font of the form this control lies on.
    virtual int PixelsPerInch() const;
    virtual HFONT Font() const;
    // A design value in this control's pixels.
    int ScaleValue(int designValue) const;

    const std::vector<TWinControl*>& Controls() const { return controls_; }
    static TWinControl* FromHandle(HWND window);

protected:
    // Registers one of our own window classes once per process; failure is an error.
    static void RegisterOwnClass(const wchar_t* name, UINT style, HBRUSH background);
    void CreateOwnWindow(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                         int x, int y, int width, int height, HWND ownerWindow = nullptr);
    void CreateSystemControl(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle);
    // Detaches and destroys the window now; the object lives on.
    void DestroyHandle();

    // The part of the client area that aligned children share; a panel leaves out its bevel.
    virtual layout::TRect AlignArea() const;

    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);
    // Notifications a parent received about this control (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*).
    virtual bool CommandNotify(WORD code, LRESULT& result);
    virtual bool Notify(NMHDR* header, LRESULT& result);
    virtual bool CtlColor(HDC dc, LRESULT& result);
    // After the window is gone; the object may live on.
    virtual void HandleDestroyed() {}

    // Sends the form's font to this control and everything on it.
    void ApplyFontTree(HFONT font);

private:
    static LRESULT CALLBACK OwnWindowProc(HWND, UINT, WPARAM, LPARAM);
    struct ControlHook;
    static LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    bool Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void Attach(HWND window);
    void Detach();
    void RequestRealign();

    TWinControl* parent_;
    std::vector<TWinControl*> controls_;  // children in creation order, which alignment follows
    HWND handle_ = nullptr;
    bool subclassed_ = false;
    ControlHook* hook_ = nullptr;  // a system control's own procedure, while subclassed
    TAlign align_ = alNone;
    bool alignWithMargins_ = false;
    TMargins margins_;
    int designWidth_ = 0;
    int designHeight_ = 0;
};

// A window of this module, with no menu or child id; one the system does not make is an EOSError.
HWND MakeWindow(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                int width, int height, HWND parent, void* param = nullptr);

// Hands an exception that stopped at a window procedure to the application's error report.
void HandleWindowProcException(std::exception_ptr error) noexcept;

// The density of the monitor a window is on: GetDpiForWindow where the system has it, else the
// monitor's through shcore, else the screen's.
int WindowDpi(HWND window);

// Where visual styles are active, draws a list or tree in the Explorer theme.
void SetExplorerTheme(HWND window);

} // namespace vcl
