#pragma once
// The form (a top-level window of our own class) and the application object.
#include "Controls.h"
#include <new>

namespace vcl {

class TForm : public TWinControl {
public:
    // className: the window class, named after the form's class as the system sees it.
    TForm(TComponent* owner, const wchar_t* className, const wchar_t* caption, int clientWidth,
          int clientHeight);
    ~TForm() override;

    TNotifyEvent OnCreate;

    // Runs OnCreate; an exception from it goes to the error report and construction goes on.
    void AfterConstruction();

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Places the controls in the client area; called on creation and on every size change.
    virtual void Realign() {}
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    bool MainFormOnTaskBar = false;
    std::wstring Title;
    TForm* MainForm() const { return mainForm_; }
    HWND Handle() const { return handle_; }

    // Allocates the form, stores it in `reference`, then constructs it; the first form becomes
    // the main window. A constructor that throws leaves `reference` null and rethrows.
    template <class T>
    void CreateForm(T*& reference) {
        void* memory = ::operator new(sizeof(T));
        reference = static_cast<T*>(memory);
        T* form;
        try {
            form = new (memory) T(this);
        } catch (...) {
            reference = nullptr;
            ::operator delete(memory);
            throw;
        }
        adopt(form);
        form->AfterConstruction();
        if (!mainForm_) mainForm_ = form;
    }

    // Shows the main window and dispatches messages until it is closed; the exit code.
    int Run();

    // The window active in this thread, else the last active pop-up of the application window.
    HWND ActiveFormHandle() const;

    // The default error report: a modal box with an error icon and OK, captioned with Title.
    void ShowException(std::exception_ptr error);
    void HandleException(std::exception_ptr error) noexcept;

private:
    void adopt(TForm* form);
    static LRESULT CALLBACK AppWindowProc(HWND, UINT, WPARAM, LPARAM);
    HWND handle_ = nullptr;
    TForm* mainForm_ = nullptr;
    std::vector<TForm*> forms_;
};

extern TApplication* Application;

} // namespace vcl
