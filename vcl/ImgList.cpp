#include "ImgList.h"
#include <algorithm>

namespace vcl {

TChangeLink::~TChangeLink() {
    if (sender_) sender_->UnRegisterChanges(this);
}

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

TImageList::~TImageList() {
    DropHandle();
    // Whoever still shows these images lets go of them now.
    std::vector<TChangeLink*> links;
    links.swap(links_);
    for (TChangeLink* link : links) {
        link->sender_ = nullptr;
        if (link->OnChange) link->OnChange();
    }
}

void TImageList::RegisterChanges(TChangeLink* link) {
    if (!link || link->sender_ == this) return;
    if (link->sender_) link->sender_->UnRegisterChanges(link);
    link->sender_ = this;
    links_.push_back(link);
}

void TImageList::UnRegisterChanges(TChangeLink* link) {
    if (!link || link->sender_ != this) return;
    link->sender_ = nullptr;
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TImageList::Changed() {
    // A copy: a user may untie itself while it is told.
    std::vector<TChangeLink*> links = links_;
    for (TChangeLink* link : links)
        if (link->sender_ == this && link->OnChange) link->OnChange();
}

void TImageList::DropHandle() {
    if (!handle_) return;
    ImageList_Destroy(handle_);
    handle_ = nullptr;
    Changed();
}

void TImageList::SetWidth(int width) {
    if (width == width_) return;
    width_ = width;
    DropHandle();
}

void TImageList::SetHeight(int height) {
    if (height == height_) return;
    height_ = height;
    DropHandle();
}

HIMAGELIST TImageList::Handle() {
    if (handle_) return handle_;
    UINT flags = 0;
    switch (ColorDepth) {
    case TColorDepth::cdDeviceDependent: flags = ILC_COLORDDB; break;
    case TColorDepth::cd4Bit: flags = ILC_COLOR4; break;
    case TColorDepth::cd8Bit: flags = ILC_COLOR8; break;
    case TColorDepth::cd16Bit: flags = ILC_COLOR16; break;
    case TColorDepth::cd24Bit: flags = ILC_COLOR24; break;
    case TColorDepth::cd32Bit: flags = ILC_COLOR32; break;
    }
    if (Masked) flags |= ILC_MASK;
    if (width_ <= 0 || height_ <= 0) throw EOutOfResources(L"Invalid image list size");
    handle_ = ImageList_Create(width_, height_, flags, AllocBy, AllocBy);
    if (!handle_) throw EOutOfResources(L"Unable to create the image list");
    Changed();
    return handle_;
}

int TImageList::Count() const { return handle_ ? ImageList_GetImageCount(handle_) : 0; }

int TImageList::AddIcon(const TIcon* icon) {
    if (!icon || !icon->Handle()) return -1;
    return ImageList_ReplaceIcon(Handle(), -1, icon->Handle());
}

} // namespace vcl
