#pragma once
// One owner for every handle that must be given back: move-only, it gives its handle back exactly
// once, through the function named in its type, as WIL's unique_any does. Borrowed handles stay
// plain HICON, HDC and so on.
#include "Desktop.h"
#include <utility>

namespace os {

template <class H, auto GiveBack>
class Owned {
public:
    Owned() = default;
    explicit Owned(H handle) noexcept : handle_(handle) {}
    ~Owned() { reset(); }
    Owned(Owned&& other) noexcept : handle_(other.release()) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    H get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    // Hands the handle over to whoever gives it back from now on.
    H release() noexcept { return std::exchange(handle_, nullptr); }
    // Takes `handle` (null included) and gives back the one held before, unless it is the same.
    void reset(H handle = nullptr) noexcept {
        if (handle == handle_) return;
        if (H old = std::exchange(handle_, handle)) GiveBack(old);
    }
    // For a call that writes a new handle out: the one held before is given back first.
    H* put() noexcept {
        reset();
        return &handle_;
    }

private:
    H handle_ = nullptr;
};

namespace giveback {
inline void DeleteGdiObject(HGDIOBJ object) { ::DeleteObject(object); }
inline void DeleteMemoryDC(HDC dc) { ::DeleteDC(dc); }
inline void ReleaseScreenDC(HDC dc) { ::ReleaseDC(nullptr, dc); }
inline void FreeLocal(void* memory) { ::LocalFree(memory); }
} // namespace giveback

// Given back through the desktop, so that the survey's tests see each process handle closed and
// each icon destroyed: every icon goes this one way, those of the shell and the form's own alike.
using ProcessHandle = Owned<HANDLE, desktop::CloseHandle>;
using IconHandle = Owned<HICON, desktop::DestroyIcon>;

using FontHandle = Owned<HFONT, giveback::DeleteGdiObject>;
using BitmapHandle = Owned<HBITMAP, giveback::DeleteGdiObject>;
// A DC of CreateCompatibleDC, and the screen's DC of GetDC(nullptr).
using MemoryDC = Owned<HDC, giveback::DeleteMemoryDC>;
using ScreenDC = Owned<HDC, giveback::ReleaseScreenDC>;
// Text that the system allocated for us (FormatMessage's FORMAT_MESSAGE_ALLOCATE_BUFFER).
using LocalText = Owned<wchar_t*, giveback::FreeLocal>;

} // namespace os
