// The program block.
#include "uMain.h"
#include <cstdlib>

// What the runtime does with an exception that nothing caught: the program block catches them
// all, and a windowed program has no console for the runtime's own report, whose name demangler
// alone would be a fifth of the executable.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
} // namespace __gnu_cxx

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
