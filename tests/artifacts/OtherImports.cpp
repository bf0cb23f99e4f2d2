// Never run: a GUI program whose imports are not Zedtap's, for the import check to refuse. It
// uses advapi32, which Zedtap must not, and neither the common controls nor GDI nor the shell.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return RegCloseKey(HKEY_CURRENT_USER) == ERROR_SUCCESS ? 0 : MessageBoxW(nullptr, L"", L"", MB_OK);
}
