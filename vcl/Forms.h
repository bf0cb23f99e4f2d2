#pragma once
// The form (a top-level window of our own class) and the application object.
#include "Controls.h"
#include "Handle.h"
#include <new>
#include <type_traits>

namespace vcl {

// A sizeable top-level window in clBtnFace with the system menu and both boxes. It owns the font
// of everything on it (Tahoma, 11 pixels high at 96 dpi) and scales itself and its controls to
// the density of the monitor it is on: at construction and whenever it moves to another one.
class TForm : public TWinControl {
public:
    // className: the window class, named after the form's class as the system sees it. The client
    // size is in pixels at 96 dpi; the position is left to the system.
    TForm(TComponent* owner, const wchar_t* className, const wchar_t* caption, int clientWidth,
          int clientHeight);
    ~TForm() override;

    TNotifyEvent OnCreate;

    // Runs OnCreate; an exception from it goes to the error report and construction goes on.
    void AfterConstruction();

    int ClientWidth() const { return int(ClientRect().right); }
    int ClientHeight() const { return int(ClientRect().bottom); }
    // In pixels of the form's current density.
    void SetClientSize(int width, int height);

    int PixelsPerInch() const override { return dpi_; }
    bool Loading() const override { return loading_; }
    HFONT Font() const override { return font_.get(); }

    // The title-bar and taskbar icon from an icon file kept as an RCDATA resource. Without that
    // resource the form shows the application's icon; a damaged one is an error.
    void LoadIconFromResource(const wchar_t* name);

    // While held, a close asked of the form (WM_CLOSE, sent by another program or the system)
    // waits, and is posted again once the hold ends: a handler that lets sent messages through
    // goes on with its window in place.
    void HoldClose(bool hold);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void MakeFont();
    void MakeIcons();
    void ChangeDpi(int dpi, const RECT& suggested);

    int dpi_ = 96;
    bool loading_ = false;
    bool holdClose_ = false;
    bool closeHeld_ = false;
    os::FontHandle font_;
    const BYTE* iconFile_ = nullptr;  // resource memory: lives as long as the module
    DWORD iconFileSize_ = 0;
    os::IconHandle bigIcon_, smallIcon_;
    HWND lastFocus_ = nullptr;  // the control that had the focus when the form was deactivated
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Registers the common controls, makes the hidden application window and loads the
    // application icon "MAINICON".
    void Initialize();
    // Read when the main form's window is made: true gives the main form a taskbar button of its
    // own; false makes it an owned window of the application window, as the classic VCL did.
    bool MainFormOnTaskBar = false;
    // The executable's file name without directory and extension, unless set.
    std::wstring Title;
    TForm* MainForm() const { return mainForm_; }
    HWND Handle() const { return handle_; }
    HICON Icon() const { return icon_; }
    // Shows the application window without activating it. It has no size and no title, so
    // nothing of it appears on the screen, in the taskbar or in a window list.
    void ShowHandle();

    // Allocates a form of class T (by default the reference's own class), stores it in
    // `reference`, then constructs it and runs its OnCreate; the first form becomes the main
    // window. A constructor that throws leaves `reference` null and rethrows.
    template <class T = void, class R>
    void CreateForm(R*& reference) {
        using Form = std::conditional_t<std::is_void_v<T>, R, T>;
        static_assert(std::is_base_of_v<TForm, Form> && std::is_base_of_v<R, Form>);
        void* memory = ::operator new(sizeof(Form));
        reference = static_cast<Form*>(memory);
        creatingMainForm_ = mainForm_ == nullptr;
        creatingForm_ = true;
        Form* form;
        try {
            form = new (memory) Form(this);
        } catch (...) {
            creatingMainForm_ = creatingForm_ = false;
            reference = nullptr;
            ::operator delete(memory);
            throw;
        }
        creatingMainForm_ = creatingForm_ = false;
        form->AfterConstruction();
        if (!mainForm_) mainForm_ = form;
    }
    // True while CreateForm constructs the form that is to become the main window.
    bool CreatingMainForm() const { return creatingMainForm_; }
    // True while CreateForm constructs any form, which is laid out once it is whole.
    bool CreatingForm() const { return creatingForm_; }

    // Shows the main window and dispatches messages until the program is told to end; the exit
    // code that came with that.
    int Run();
    // Dispatches what is waiting in the queue and returns.
    void ProcessMessages();
    // Throws away the mouse and keyboard input waiting for this thread's windows.
    void DiscardInput();

    // The window active in this thread, else the last active pop-up of the application window.
    HWND ActiveFormHandle() const;

    // The default error report: a modal box with an error icon and OK, captioned with Title.
    void ShowException(std::exception_ptr error);
    void HandleException(std::exception_ptr error) noexcept;

    // A form tells the application that it is gone.
    void FormDestroyed(TForm* form) noexcept;

private:
    bool DispatchOne(MSG& msg);
    static LRESULT CALLBACK AppWindowProc(HWND, UINT, WPARAM, LPARAM);
    HWND handle_ = nullptr;
    HICON icon_ = nullptr;  // a shared resource icon: never destroyed
    TForm* mainForm_ = nullptr;
    bool creatingMainForm_ = false;
    bool creatingForm_ = false;
    bool terminated_ = false;
    int exitCode_ = 0;
};

extern TApplication* Application;

// The default title for a program file: its name without directory and extension
// ("C:\x\Zedtap.exe" gives "Zedtap").
std::wstring TitleFromFileName(const std::wstring& path);

} // namespace vcl
