#include "Graphics.h"
#include "Desktop.h"

namespace vcl {

// The icons come from the desktop (the shell's icon extraction), so they go back through it.
void TIcon::Release() {
    if (handle_) desktop::DestroyIcon(handle_);
    handle_ = nullptr;
}

TIcon& TIcon::operator=(TIcon&& other) noexcept {
    if (this != &other) {
        Release();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

void TIcon::SetHandle(HICON handle) {
    if (handle == handle_) return;
    Release();
    handle_ = handle;
}

} // namespace vcl
