#include "ComCtrls.h"
#include <algorithm>

namespace vcl {

// ---- TSubItems / TListItem ----

void TSubItems::Add(const std::wstring& text) {
    texts_.push_back(text);
    item_->Changed();
}

TListItem::TListItem(TListView* owner) : SubItems(&subItems_), owner_(owner), subItems_(this) {}
TListItem::~TListItem() = default;

void TListItem::Changed() {
    // Hidden, the list is drawn whole when shown; shown, the row is drawn again where it stands.
    if (!owner_->Visible()) return;
    const int at = Index();
    SendMessageW(owner_->Handle(), LVM_REDRAWITEMS, at, at);
}

void TListItem::SetCaption(const std::wstring& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    Changed();
    owner_->CaptionChanged();
}

void TListItem::SetImageIndex(int index) {
    imageIndex_ = index;
    Changed();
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
    const int at = Index();
    if (list->selectedRow_ == this) list->selectedRow_ = nullptr;
    auto& rows = list->rows_;
    std::unique_ptr<TListItem> self = std::move(rows[size_t(at)]);
    rows.erase(rows.begin() + at);
    for (size_t i = size_t(at); i < rows.size(); ++i) rows[i]->index_ = int(i);
    // The control moves the selection and focus of the rows after it up by one.
    SendMessageW(list->Handle(), LVM_DELETEITEM, at, 0);
}

// ---- TListItems ----

TListItem* TListItems::Add() {
    auto& rows = owner_->rows_;
    rows.push_back(std::unique_ptr<TListItem>(new TListItem(owner_)));
    rows.back()->index_ = int(rows.size()) - 1;
    // Appended at the end, where it changes no other row's position, selection or focus. A new
    // count costs the control as much as a row of its own would: hidden, it is told once.
    owner_->countPending_ = true;
    if (owner_->Visible()) owner_->EnsureSorted();
    return rows.back().get();
}

void TListItems::Clear() {
    SendMessageW(owner_->Handle(), LVM_DELETEALLITEMS, 0, 0);
    owner_->rows_.clear();
    owner_->selectedRow_ = nullptr;
    owner_->sortPending_ = false;
    owner_->countPending_ = false;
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
                        WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHAREIMAGELISTS |
                            LVS_OWNERDATA,
                        WS_EX_CLIENTEDGE);
    SetExplorerTheme(Handle());
    imageLink_.OnChange = [this] { AttachImages(); };
}

TListView::~TListView() { imageLink_.OnChange = nullptr; }

void TListView::HandleDestroyed() {
    selectedRow_ = nullptr;
    rows_.clear();
}

void TListView::SetExStyle(DWORD bit, bool on) {
    SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, bit, on ? bit : 0);
}

void TListView::SetSortType(TSortType sortType) {
    sortType_ = sortType;
    if (sortType_ == TSortType::stText) CaptionChanged();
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

void TListView::SetColumnWidthRule(TColumnWidthRule rule) {
    columnWidthRule_ = rule;
    ApplyColumnWidths();
}

bool TListView::Tracking() const {
    // A drag that ended without telling us (the capture taken away) counts as ended.
    return tracking_ && GetCapture() == HeaderHandle();
}

void TListView::ApplyColumnWidths() {
    // While a divider is dragged the column follows the mouse, even where that brings or takes
    // away a scroll bar; it snaps back on release.
    if (!columnWidthRule_ || applyingWidths_ || !Handle() || Tracking()) return;
    // Setting a width makes the header report a change, which comes back here. New widths can
    // take away or bring a scroll bar and so change the client width once more: follow it.
    applyingWidths_ = true;
    try {
        int clientWidth = int(ClientRect().right);
        for (int round = 0; round < 3; ++round) {
            const std::vector<int> widths = columnWidthRule_(clientWidth);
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
    if (visible) {
        try {
            EnsureSorted();
        } catch (...) {
            // Shown all the same, with the rows the control could take.
            TWinControl::SetVisible(true);
            throw;
        }
    }
    TWinControl::SetVisible(visible);
}

void TListView::CaptionChanged() {
    if (sortType_ != TSortType::stText) return;
    // While hidden nobody can see the order, so many caption changes cost one sort.
    sortPending_ = true;
    if (Visible()) EnsureSorted();
}

void TListView::EnsureSorted() const {
    if (countPending_) ApplyCount();
    if (sortPending_) SortNow();
}

void TListView::ApplyCount() const {
    countPending_ = false;
    const int count = int(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0));
    if (count == int(rows_.size())) return;
    if (!SendMessageW(Handle(), LVM_SETITEMCOUNT, rows_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL)) {
        // The rows the control cannot take are gone, so that every row left is one it shows
        // (none of them can be the selected one: the control never had them).
        rows_.resize(size_t(count));
        throw EOutOfResources(L"Unable to add a row to the list");
    }
}

// The row of the control that holds `state` (LVIS_SELECTED or LVIS_FOCUSED), or -1.
int TListView::StateIndex(UINT state) const {
    return int(SendMessageW(Handle(), LVM_GETNEXTITEM, WPARAM(-1), state == LVIS_FOCUSED ? LVNI_FOCUSED : LVNI_SELECTED));
}

void TListView::MoveState(int from, int to, UINT state) const {
    if (from == to) return;
    LVITEMW item{};
    item.stateMask = state;
    item.state = 0;
    SendMessageW(Handle(), LVM_SETITEMSTATE, from, reinterpret_cast<LPARAM>(&item));
    item.state = state;
    SendMessageW(Handle(), LVM_SETITEMSTATE, to, reinterpret_cast<LPARAM>(&item));
}

void TListView::SortNow() const {
    sortPending_ = false;
    // The control keeps the selection and the focus mark by position: note whose they are.
    const int selectedAt = StateIndex(LVIS_SELECTED), focusedAt = StateIndex(LVIS_FOCUSED);
    auto rowAt = [this](int at) { return at >= 0 && at < int(rows_.size()) ? rows_[size_t(at)].get() : nullptr; };
    TListItem* selected = rowAt(selectedAt);
    TListItem* focused = rowAt(focusedAt);
    std::stable_sort(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) {
        return lstrcmpW(a->caption_.c_str(), b->caption_.c_str()) < 0;
    });
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->index_ = int(i);
    // The same rows stay selected and focused, so nothing is reported.
    movingStates_ = true;
    try {
        if (selected) MoveState(selectedAt, selected->index_, LVIS_SELECTED);
        if (focused) MoveState(focusedAt, focused->index_, LVIS_FOCUSED);
    } catch (...) {
        movingStates_ = false;
        throw;
    }
    movingStates_ = false;
    if (Visible()) InvalidateRect(Handle(), nullptr, FALSE);
}

TListItem* TListView::Selected() const {
    // Sorted first: the control's index names a row of the order it shows.
    EnsureSorted();
    int index = StateIndex(LVIS_SELECTED);
    return index >= 0 && index < int(rows_.size()) ? rows_[size_t(index)].get() : nullptr;
}

// Not sorted here: the control asks by the positions it holds now, which are those of rows_.
void TListView::GiveRow(NMLVDISPINFOW& info) const {
    LVITEMW& item = info.item;
    if (item.iItem < 0 || item.iItem >= int(rows_.size())) return;
    const TListItem& row = *rows_[size_t(item.iItem)];
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        const std::wstring* text = nullptr;
        if (item.iSubItem == 0)
            text = &row.caption_;
        else if (item.iSubItem <= row.subItems_.Count())
            text = &row.subItems_[item.iSubItem - 1];
        lstrcpynW(item.pszText, text ? text->c_str() : L"", item.cchTextMax);
    }
    // -1 would have the control ask again; a row without an image says so explicitly.
    if (item.mask & LVIF_IMAGE) item.iImage = row.imageIndex_ < 0 ? I_IMAGENONE : row.imageIndex_;
}

// Typing in the list jumps to the next row whose caption starts with what was typed, ignoring
// case, as a list that holds its own rows does.
int TListView::FindRow(const NMLVFINDITEMW& find) const {
    const LVFINDINFOW& what = find.lvfi;
    if (!(what.flags & (LVFI_STRING | LVFI_PARTIAL)) || !what.psz || rows_.empty()) return -1;
    const int count = int(rows_.size());
    const int length = lstrlenW(what.psz);
    const int start = find.iStart >= 0 && find.iStart < count ? find.iStart : 0;
    for (int n = 0; n < count; ++n) {
        const int at = (start + n) % count;
        if (at < start && !(what.flags & LVFI_WRAP)) break;
        const std::wstring& caption = rows_[size_t(at)]->caption_;
        const bool partial = (what.flags & LVFI_PARTIAL) != 0;
        if (partial ? int(caption.size()) >= length &&
                          CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, caption.c_str(), length, what.psz,
                                         length) == CSTR_EQUAL
                    : lstrcmpiW(caption.c_str(), what.psz) == 0)
            return at;
    }
    return -1;
}

void TListView::ClearSelection() {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = 0;
    SendMessageW(Handle(), LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&item));
}

void TListView::SelectionChanged(const NMLISTVIEW& change) {
    if (movingStates_) return;
    if (!(change.uChanged & LVIF_STATE) || !((change.uOldState ^ change.uNewState) & LVIS_SELECTED)) return;
    const bool selected = (change.uNewState & LVIS_SELECTED) != 0;
    TListItem* row;
    if (change.iItem < 0) {
        // One notice for all rows at once. With one row selected at most, a deselection is that
        // row's, and every row becoming selected cannot happen.
        if (selected || !selectedRow_) return;
        row = selectedRow_;
    } else {
        if (change.iItem >= int(rows_.size())) return;
        row = rows_[size_t(change.iItem)].get();
    }
    if (selected)
        selectedRow_ = row;
    else if (selectedRow_ == row)
        selectedRow_ = nullptr;
    if (OnSelectItem) OnSelectItem(this, row, selected);
}

bool TListView::Notify(NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case LVN_ITEMCHANGED:
        result = 0;
        SelectionChanged(*reinterpret_cast<NMLISTVIEW*>(header));
        return true;
    case LVN_GETDISPINFOW:
        result = 0;
        GiveRow(*reinterpret_cast<NMLVDISPINFOW*>(header));
        return true;
    case LVN_ODFINDITEMW:
        result = FindRow(*reinterpret_cast<NMLVFINDITEMW*>(header));
        return true;
    }
    return false;
}

} // namespace vcl
