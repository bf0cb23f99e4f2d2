#include "ComCtrls.h"
#include <algorithm>
#include <array>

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
    if (list->selectedRow_ == this) list->selectedRow_ = nullptr;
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
    owner_->selectedRow_ = nullptr;
    owner_->sortPending_ = false;
}

int TListItems::Count() const { return int(owner_->rows_.size()); }

TListItem* TListItems::Item(int index) const {
    owner_->EnsureSorted();
    return owner_->rows_.at(index).get();
}

// ---- TListView ----

namespace {
// Posted to the list itself: the header has let go of a divider and set its last width.
constexpr UINT kReapplyColumnWidths = WM_APP + 0x51;
} // namespace

TListView::TListView(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent), Items(&itemsView_), itemsView_(this) {
    // The image list belongs to the form, not to the list.
    CreateSystemControl(WC_LISTVIEWW, L"",
                        WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHAREIMAGELISTS,
                        WS_EX_CLIENTEDGE);
    SetExplorerTheme(Handle());
    imageLink_.OnChange = [this] { AttachImages(); };
}

TListView::~TListView() { imageLink_.OnChange = nullptr; }

void TListView::HandleDestroyed() {
    selectedRow_ = nullptr;
    rows_.clear();
}

bool TListView::HasExStyle(DWORD bit) const {
    return (DWORD(SendMessageW(Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)) & bit) != 0;
}

void TListView::SetExStyle(DWORD bit, bool on) {
    SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, bit, on ? bit : 0);
}

bool TListView::HideSelection() const { return !(GetWindowLongW(Handle(), GWL_STYLE) & LVS_SHOWSELALWAYS); }

void TListView::SetHideSelection(bool on) {
    LONG style = GetWindowLongW(Handle(), GWL_STYLE);
    SetWindowLongW(Handle(), GWL_STYLE, on ? style & ~LVS_SHOWSELALWAYS : style | LVS_SHOWSELALWAYS);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TListView::SetSortType(TSortType sortType) {
    sortType_ = sortType;
    if (sortType_ == TSortType::stText || sortType_ == TSortType::stBoth) CaptionChanged();
}

void TListView::SetSmallImages(TImageList* images) {
    if (TImageList* old = imageLink_.Sender()) old->UnRegisterChanges(&imageLink_);
    if (images) images->RegisterChanges(&imageLink_);
    AttachImages();
}

void TListView::AttachImages() {
    HIMAGELIST handle = nullptr;
    if (TImageList* images = imageLink_.Sender()) handle = images->HandleAllocated() ? images->Handle() : nullptr;
    SendMessageW(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(handle));
}

void TListView::AddColumn(const std::wstring& caption, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(caption.c_str());
    column.cx = width;
    if (SendMessageW(Handle(), LVM_INSERTCOLUMNW, ColumnCount(), reinterpret_cast<LPARAM>(&column)) < 0)
        throw EOutOfResources(L"Unable to add a list column");
    ApplyColumnWidths();
}

HWND TListView::HeaderHandle() const { return reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0)); }

int TListView::ColumnCount() const {
    HWND header = HeaderHandle();
    return header ? int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int TListView::ColumnWidth(int index) const {
    return int(SendMessageW(Handle(), LVM_GETCOLUMNWIDTH, index, 0));
}

void TListView::SetColumnWidth(int index, int width) {
    SendMessageW(Handle(), LVM_SETCOLUMNWIDTH, index, MAKELPARAM(width, 0));
}

void TListView::SetAutoSizeColumns(bool on) {
    autoSizeColumns_ = on;
    ApplyColumnWidths();
}

bool TListView::Tracking() const {
    // A drag that ended without telling us (the capture taken away) counts as ended.
    return tracking_ && GetCapture() == HeaderHandle();
}

void TListView::ApplyColumnWidths() {
    // While a divider is dragged the column follows the mouse, even where that brings or takes
    // away a scroll bar; it snaps back on release.
    if (!autoSizeColumns_ || applyingWidths_ || !Handle() || Tracking()) return;
    // Setting a width makes the header report a change, which comes back here. New widths can
    // take away or bring a scroll bar and so change the client width once more: follow it.
    applyingWidths_ = true;
    try {
        int clientWidth = int(ClientRect().right);
        for (int round = 0; round < 3; ++round) {
            const std::array<int, 4> widths = layout::ColumnWidths(clientWidth);
            const int count = std::min(ColumnCount(), int(widths.size()));
            for (int i = 0; i < count; ++i)
                if (ColumnWidth(i) != widths[size_t(i)]) SetColumnWidth(i, widths[size_t(i)]);
            const int now = int(ClientRect().right);
            if (now == clientWidth) break;
            clientWidth = now;
        }
    } catch (...) {
        applyingWidths_ = false;
        throw;
    }
    applyingWidths_ = false;
}

void TListView::HeaderChanged(UINT code) {
    switch (code) {
    case HDN_BEGINTRACKW:
    case HDN_BEGINTRACKA:
        tracking_ = true;
        break;
    case HDN_ENDTRACKW:
    case HDN_ENDTRACKA:
    case HDN_DIVIDERDBLCLICKW:
    case HDN_DIVIDERDBLCLICKA:
        // The header sets the width it settled on after telling us, so the snap comes after it.
        tracking_ = false;
        PostMessageW(Handle(), kReapplyColumnWidths, 0, 0);
        break;
    case HDN_ITEMCHANGEDW:
    case HDN_ITEMCHANGEDA:
        ApplyColumnWidths();
        break;
    }
}

LRESULT TListView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        LRESULT result = DefaultHandler(message, wParam, lParam);
        ApplyColumnWidths();
        return result;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->hwndFrom != HeaderHandle()) break;
        LRESULT result = DefaultHandler(message, wParam, lParam);
        HeaderChanged(header->code);
        return result;
    }
    case kReapplyColumnWidths:
        ApplyColumnWidths();
        return 0;
    }
    return TWinControl::WndProc(message, wParam, lParam);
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

void TListView::ClearSelection() {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = 0;
    SendMessageW(Handle(), LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&item));
}

void TListView::SelectionChanged(const NMLISTVIEW& change) {
    if (!(change.uChanged & LVIF_STATE) || !((change.uOldState ^ change.uNewState) & LVIS_SELECTED)) return;
    const bool selected = (change.uNewState & LVIS_SELECTED) != 0;
    TListItem* row;
    if (change.iItem < 0) {
        // One notice for all rows at once. With one row selected at most, a deselection is that
        // row's, and every row becoming selected cannot happen.
        if (selected || !selectedRow_) return;
        row = selectedRow_;
    } else {
        row = reinterpret_cast<TListItem*>(change.lParam);
        if (!row) return;
    }
    if (selected)
        selectedRow_ = row;
    else if (selectedRow_ == row)
        selectedRow_ = nullptr;
    if (OnSelectItem) OnSelectItem(this, row, selected);
}

bool TListView::Notify(NMHDR* header, LRESULT& result) {
    if (header->code != LVN_ITEMCHANGED) return false;
    result = 0;
    SelectionChanged(*reinterpret_cast<NMLISTVIEW*>(header));
    return true;
}

} // namespace vcl
