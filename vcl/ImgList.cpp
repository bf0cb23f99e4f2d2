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
    handle_.reset();
    Changed();
}

void TImageList::SetWidth(int width) {
    if (width == width_) return;
    width_ = width;
    DropHandle();
}

HIMAGELIST TImageList::Handle() {
    if (handle_) return handle_.get();
    // The images in the screen's own format.
    UINT flags = ILC_COLORDDB;
    if (Masked) flags |= ILC_MASK;
    if (width_ <= 0 || height_ <= 0) throw EOutOfResources(L"Invalid image list size");
    handle_.reset(ImageList_Create(width_, height_, flags, std::max(room_, AllocBy), AllocBy));
    if (!handle_) throw EOutOfResources(L"Unable to create the image list");
    Changed();
    return handle_.get();
}

int TImageList::Count() const { return handle_ ? ImageList_GetImageCount(handle_.get()) : 0; }

int TImageList::AddIcon(const TIcon* icon) {
    if (!icon || !icon->Handle()) return -1;
    return ImageList_ReplaceIcon(Handle(), -1, icon->Handle());
}

TIconImage TImageList::MakeImage(const TIcon* icon) {
    TIconImage made;
    if (!icon || !icon->Handle()) return made;
    Handle();  // a list that cannot be made is an error here already
    ICONINFO info{};
    if (!GetIconInfo(icon->Handle(), &info)) return made;
    // The icon's own bitmaps are copies made for us.
    const os::BitmapHandle color(info.hbmColor), mask(info.hbmMask);
    BITMAP maskSize{};
    GetObjectW(mask.get(), sizeof(maskSize), &maskSize);
    // A monochrome icon keeps its image below its mask, in one bitmap twice as high.
    const int sourceWidth = maskSize.bmWidth, sourceHeight = color ? maskSize.bmHeight : maskSize.bmHeight / 2;
    const os::ScreenDC screen(GetDC(nullptr));
    const os::MemoryDC source(CreateCompatibleDC(screen.get())), target(CreateCompatibleDC(screen.get()));
    os::BitmapHandle image(CreateCompatibleBitmap(screen.get(), width_, height_));
    os::BitmapHandle imageMask(CreateBitmap(width_, height_, 1, 1, nullptr));
    if (!image || !imageMask || !source || !target) return made;
    // Scaled as the image list scales an icon that it is given. Every bitmap leaves its DC
    // before the DC goes.
    HGDIOBJ oldSource = SelectObject(source.get(), color ? color.get() : mask.get());
    HGDIOBJ oldTarget = SelectObject(target.get(), image.get());
    StretchBlt(target.get(), 0, 0, width_, height_, source.get(), 0, color ? 0 : sourceHeight, sourceWidth,
               sourceHeight, SRCCOPY);
    SelectObject(source.get(), mask.get());
    SelectObject(target.get(), imageMask.get());
    StretchBlt(target.get(), 0, 0, width_, height_, source.get(), 0, 0, sourceWidth, sourceHeight, SRCCOPY);
    SelectObject(source.get(), oldSource);
    SelectObject(target.get(), oldTarget);
    made.image_ = std::move(image);
    made.mask_ = std::move(imageMask);
    return made;
}

int TImageList::AddImage(const TIconImage& image) {
    if (image.Empty()) return -1;
    return ImageList_Add(Handle(), image.image_.get(), Masked ? image.mask_.get() : nullptr);
}

void TImageList::Reserve(int images) {
    if (images <= 0 || Count() > 0) return;
    room_ = images;
    // An empty list is made again with the room; whoever shows it is told of the new handle.
    if (handle_) DropHandle();
}

} // namespace vcl
