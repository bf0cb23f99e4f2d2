// The program block.
#include "uMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        vcl::Application->Initialize();
        vcl::Application->MainFormOnTaskBar = true;
        vcl::Application->CreateForm(Form1);
        return vcl::Application->Run();
    } catch (...) {
        // The last resort: there is no window to go on with.
        Form1 = nullptr;
        std::wstring message = L"Zedtap could not start.\n\n" + vcl::MessageOf(std::current_exception());
        MessageBoxW(nullptr, message.c_str(), vcl::Application->Title.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
        return 1;
    }
}
