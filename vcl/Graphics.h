#pragma once
// TIcon owns one icon handle and destroys it exactly once; it is moved, never copied.
#include "System.h"
#include "Handle.h"

namespace vcl {

class TIcon : public TObject {
public:
    TIcon() = default;
    TIcon(TIcon&&) noexcept = default;
    TIcon& operator=(TIcon&&) noexcept = default;

    HICON Handle() const { return handle_.get(); }
    // Takes ownership of the handle (null included); the one held before is destroyed.
    void SetHandle(HICON handle) { handle_.reset(handle); }

private:
    os::IconHandle handle_;
};

// An icon of cx by cy pixels made from the best-fitting image of an icon file held in memory
// (directory, entries, images, as a .ico file is laid out); null when the file is damaged.
HICON CreateIconFromFileImage(const BYTE* file, size_t size, int cx, int cy);

} // namespace vcl
