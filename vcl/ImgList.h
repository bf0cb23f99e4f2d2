#pragma once
// An image list over the common controls' HIMAGELIST. Its handle is made when first needed;
// a handle that cannot be made is an error, an icon that cannot be added is not.
#include "Controls.h"
#include "Graphics.h"
#include <commctrl.h>

namespace vcl {

enum class TColorDepth { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };

class TImageList;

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
    void SetHeight(int height);
    bool Masked = true;
    TColorDepth ColorDepth = TColorDepth::cdDeviceDependent;
    int AllocBy = 4;

    HIMAGELIST Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    int Count() const;
    // A copy of the icon at the end of the list, scaled to Width x Height: its position, or -1.
    int AddIcon(const TIcon* icon);

    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);

private:
    void Changed();
    void DropHandle();
    HIMAGELIST handle_ = nullptr;
    int width_ = 16;
    int height_ = 16;
    std::vector<TChangeLink*> links_;
};

} // namespace vcl
