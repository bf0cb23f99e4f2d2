#include "ComCtrls.h"
#include <algorithm>

namespace vcl {

// ---- TSubItems / TListItem ----

void TSubItems::Add(const std::wstring& text) {
    texts_.push_back(text);
    item_->SetColumnText(int(texts_.size()), text);
}

TListItem::TListItem(TListView* owner) : SubItems(&subItems_), owner_(owner), subItems_(this) {}
TListItem::~TListItem() = default;

void TListItem::SetColumnText(int column, const std::wstring& text) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    if (!SendMessageW(owner_->Handle(), LVM_SETITEMTEXTW, index_, reinterpret_cast<LPARAM>(&item)))
        throw EOutOfResources(L"Unable to set the text of a list row");
}

void TListItem::SetCaption(const std::wstring& caption) {
    bool changed = caption != caption_;
    SetColumnText(0, caption);
    caption_ = caption;
    if (changed) owner_->CaptionChanged();
}

void TListItem::SetImageIndex(int index) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = index_;
    // -1 is the control's "ask me" value; a row without an image says so explicitly.
    item.iImage = index < 0 ? I_IMAGENONE : index;
    if (!SendMessageW(owner_->Handle(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        throw EOutOfResources(L"Unable to set the image of a list row");
    imageIndex_ = index;
}

int TListItem::Index() const {
    owner_->EnsureSorted();
    return index_;
}

bool TListItem::Selected() const {
    return SendMessageW(owner_->Handle(), LVM_GETITEMSTATE, Index(), LVIS_SELECTED) & LVIS_SELECTED;
}

void TListItem::SetSelected(bool selected) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    SendMessageW(owner_->Handle(), LVM_SETITEMSTATE, Index(), reinterpret_cast<LPARAM>(&item));
}

void TListItem::Delete() {
    TListView* list = owner_;
    list->EnsureSorted();
    int at = index_;
    SendMessageW(list->Handle(), LVM_DELETEITEM, at, 0);
    auto& rows = list->rows_;
    rows.erase(rows.begin() + at);  // frees this
    for (size_t i = at; i < rows.size(); ++i) rows[i]->index_ = int(i);
}

// ---- TListItems ----

TListItem* TListItems::Add() {
    auto& rows = owner_->rows_;
    std::unique_ptr<TListItem> row(new TListItem(owner_));
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    item.iItem = int(rows.size());
    item.pszText = const_cast<wchar_t*>(L"");
    item.iImage = I_IMAGENONE;
    item.lParam = reinterpret_cast<LPARAM>(row.get());
    rows.reserve(rows.size() + 1);
    LRESULT index = SendMessageW(owner_->Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (index < 0) throw EOutOfResources(L"Unable to add a row to the list");
    // Appended at the end: the control's index and ours agree until the next sort.
    row->index_ = int(index);
    rows.push_back(std::move(row));
    return rows.back().get();
}

void TListItems::Clear() {
    SendMessageW(owner_->Handle(), LVM_DELETEALLITEMS, 0, 0);
    owner_->rows_.clear();
    owner_->sortPending_ = false;
}

int TListItems::Count() const { return int(owner_->rows_.size()); }

TListItem* TListItems::Item(int index) const {
    owner_->EnsureSorted();
    return owner_->rows_.at(index).get();
}

// ---- TListView ----

TListView::TListView(TComponent* owner, TWinControl* parent, DWORD extraStyle)
    : TWinControl(owner, parent), Items(&itemsView_), itemsView_(this) {
    // The image list belongs to the form, not to the list.
    CreateSystemControl(WC_LISTVIEWW, L"",
                        WS_VISIBLE | WS_CLIPSIBLINGS | LVS_REPORT | LVS_SHAREIMAGELISTS | extraStyle, 0);
}

TListView::~TListView() {
    if (smallImages_) smallImages_->OnChange = nullptr;
}

void TListView::HandleDestroyed() { rows_.clear(); }

void TListView::SetSortType(TSortType sortType) {
    sortType_ = sortType;
    if (sortType_ == TSortType::stText || sortType_ == TSortType::stBoth) CaptionChanged();
}

void TListView::SetSmallImages(TImageList* images) {
    if (smallImages_) smallImages_->OnChange = nullptr;
    smallImages_ = images;
    if (smallImages_) smallImages_->OnChange = [this] { AttachImages(); };
    AttachImages();
}

void TListView::AttachImages() {
    HIMAGELIST handle = nullptr;
    if (smallImages_) handle = smallImages_->HandleAllocated() ? smallImages_->Handle() : nullptr;
    SendMessageW(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(handle));
}

void TListView::AddColumn(const std::wstring& caption, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(caption.c_str());
    column.cx = width;
    if (SendMessageW(Handle(), LVM_INSERTCOLUMNW, ColumnCount(), reinterpret_cast<LPARAM>(&column)) < 0)
        throw EOutOfResources(L"Unable to add a list column");
}

int TListView::ColumnCount() const {
    HWND header = reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0));
    return header ? int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int TListView::ColumnWidth(int index) const {
    return int(SendMessageW(Handle(), LVM_GETCOLUMNWIDTH, index, 0));
}

void TListView::SetColumnWidth(int index, int width) {
    SendMessageW(Handle(), LVM_SETCOLUMNWIDTH, index, MAKELPARAM(width, 0));
}

void TListView::SetVisible(bool visible) {
    if (visible) EnsureSorted();
    TWinControl::SetVisible(visible);
}

void TListView::CaptionChanged() {
    if (sortType_ != TSortType::stText && sortType_ != TSortType::stBoth) return;
    // While hidden nobody can see the order, so many caption changes cost one sort.
    sortPending_ = true;
    if (Visible()) EnsureSorted();
}

void TListView::EnsureSorted() const {
    if (sortPending_) SortNow();
}

void TListView::SortNow() const {
    sortPending_ = false;
    std::stable_sort(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) {
        return lstrcmpW(a->caption_.c_str(), b->caption_.c_str()) < 0;
    });
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->index_ = int(i);
    // The control takes the same order; the rows' positions are their keys.
    SendMessageW(Handle(), LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&ComparePositions));
}

int CALLBACK TListView::ComparePositions(LPARAM a, LPARAM b, LPARAM) {
    return reinterpret_cast<TListItem*>(a)->index_ - reinterpret_cast<TListItem*>(b)->index_;
}

TListItem* TListView::Selected() const {
    int index = int(SendMessageW(Handle(), LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (index < 0) return nullptr;
    EnsureSorted();
    return index < int(rows_.size()) ? rows_[index].get() : nullptr;
}

bool TListView::Notify(NMHDR* header, LRESULT& result) {
    if (header->code != LVN_ITEMCHANGED) return false;
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    result = 0;
    if (!(change->uChanged & LVIF_STATE) || !((change->uOldState ^ change->uNewState) & LVIS_SELECTED))
        return true;
    if (!OnSelectItem) return true;
    TListItem* row = reinterpret_cast<TListItem*>(change->lParam);
    if (change->iItem >= 0 && !row) row = Items->Item(change->iItem);
    OnSelectItem(this, row, (change->uNewState & LVIS_SELECTED) != 0);
    return true;
}

} // namespace vcl
