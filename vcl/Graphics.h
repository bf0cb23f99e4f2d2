#pragma once
// TIcon owns one icon handle and destroys it exactly once; it is moved, never copied.
#include "System.h"

namespace vcl {

class TIcon : public TObject {
public:
    TIcon() = default;
    ~TIcon() override { Release(); }
    TIcon(TIcon&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    TIcon& operator=(TIcon&& other) noexcept;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    HICON Handle() const { return handle_; }
    // Takes ownership of the handle (null included); the one held before is destroyed.
    void SetHandle(HICON handle);

private:
    void Release();
    HICON handle_ = nullptr;
};

// An icon of cx by cy pixels made from the best-fitting image of an icon file held in memory
// (directory, entries, images, as a .ico file is laid out); null when the file is damaged.
HICON CreateIconFromFileImage(const BYTE* file, size_t size, int cx, int cy);

} // namespace vcl
