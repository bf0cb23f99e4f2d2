#pragma once
// An image list over the common controls' HIMAGELIST. Its handle is made when first needed;
// a handle that cannot be made is an error, an icon that cannot be added is not.
#include "Controls.h"
#include "Graphics.h"
#include <commctrl.h>

namespace vcl {

class TImageList;

// An icon made ready to be added to an image list many times: its image and mask at the list's
// size, scaled once. Each copy then costs a plain copy of two small bitmaps, where adding the icon
// itself scales it anew. Owns its bitmaps; moved, never copied.
class TIconImage {
public:
    bool Empty() const { return !image_; }

private:
    friend class TImageList;
    os::BitmapHandle image_;
    os::BitmapHandle mask_;
};

// A user's tie to an image list: told when the list's handle is made or dropped, and when the
// list itself goes (Sender is null from then on). Unties itself when destroyed.
class TChangeLink {
public:
    TChangeLink() = default;
    ~TChangeLink();
    TChangeLink(const TChangeLink&) = delete;
    TChangeLink& operator=(const TChangeLink&) = delete;

    TImageList* Sender() const { return sender_; }
    std::function<void()> OnChange;

private:
    friend class TImageList;
    TImageList* sender_ = nullptr;
};

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner);
    ~TImageList() override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int width);
    bool Masked = true;
    int AllocBy = 4;

    HIMAGELIST Handle();
    bool HandleAllocated() const { return bool(handle_); }
    int Count() const;
    // A copy of the icon at the end of the list, scaled to Width x Height: its position, or -1.
    int AddIcon(const TIcon* icon);
    // The icon at this list's size, ready for AddImage; empty when the icon has no handle.
    TIconImage MakeImage(const TIcon* icon);
    // A copy of a made image at the end of the list: its position, or -1 for an empty one. It
    // shows as AddIcon of the same icon does.
    int AddImage(const TIconImage& image);
    // Room for `images` more images, made at once rather than AllocBy at a time (each growth
    // copies every image before it). Only an empty list takes it; one holding images grows as before.
    void Reserve(int images);

    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);

private:
    void Changed();
    void DropHandle();
    static void Destroy(HIMAGELIST list) { ImageList_Destroy(list); }
    os::Owned<HIMAGELIST, Destroy> handle_;
    int room_ = 0;  // images the next handle is made for; AllocBy when not reserved
    int width_ = 16;
    int height_ = 16;
    std::vector<TChangeLink*> links_;
};

} // namespace vcl
