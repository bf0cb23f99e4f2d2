#pragma once
// The report-style list view: rows as TListItem objects over the system list view. The control
// holds no rows of its own (LVS_OWNERDATA): it knows their number and asks for the texts and the
// image of the rows it shows, so adding a row costs no message, and the rows are sorted here.
#include "Controls.h"
#include "ImgList.h"
#include <commctrl.h>

namespace vcl {

class TListView;
class TListItem;

// The texts of one row after its caption: entry i is column i + 1.
class TSubItems {
public:
    void Add(const std::wstring& text);
    int Count() const { return int(texts_.size()); }
    const std::wstring& operator[](int index) const { return texts_.at(index); }

private:
    friend class TListItem;
    explicit TSubItems(TListItem* item) : item_(item) {}
    TListItem* item_;
    std::vector<std::wstring> texts_;
};

class TListItem {
public:
    const std::wstring& Caption() const { return caption_; }
    void SetCaption(const std::wstring& caption);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    int Index() const;
    bool Selected() const;
    void SetSelected(bool selected);
    // Removes the row from the list; the object is freed.
    void Delete();
    TListView* Owner() const { return owner_; }
    TSubItems* const SubItems;

    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;
    ~TListItem();

private:
    friend class TListItems;
    friend class TListView;
    friend class TSubItems;
    explicit TListItem(TListView* owner);

    void Changed();

    TListView* owner_;
    TSubItems subItems_;
    std::wstring caption_;
    int imageIndex_ = -1;
    int index_ = 0;  // position in the list, kept current by TListView
};

class TListItems {
public:
    // A new row with empty texts at the end of the list; an error when the list refuses it.
    TListItem* Add();
    void Clear();
    int Count() const;
    TListItem* Item(int index) const;
    TListItem* operator[](int index) const { return Item(index); }

private:
    friend class TListView;
    explicit TListItems(TListView* owner) : owner_(owner) {}
    TListView* owner_;
};

enum class TSortType { stNone, stText };

using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;

// A report view with column headers, one selected row at most, row captions that are never
// edited in place and the Explorer theme where visual styles are active. The options follow the
// VCL's defaults until set: all off but TabStop; the selection shows only while the list has the
// focus.
class TListView : public TWinControl {
public:
    TListView(TComponent* owner, TWinControl* parent);
    ~TListView() override;

    TListItems* const Items;
    void SetSortType(TSortType sortType);
    void SetSmallImages(TImageList* images);

    void SetRowSelect(bool on) { SetExStyle(LVS_EX_FULLROWSELECT, on); }
    void SetGridLines(bool on) { SetExStyle(LVS_EX_GRIDLINES, on); }
    void SetFlatScrollBars(bool on) { SetExStyle(LVS_EX_FLATSB, on); }
    void SetDoubleBuffered(bool on) { SetExStyle(LVS_EX_DOUBLEBUFFER, on); }
    // The list's own tips for rows it cannot show whole; the program adds no text of its own.
    void SetShowHint(bool on) { SetExStyle(LVS_EX_INFOTIP, on); }

    void AddColumn(const std::wstring& caption, int width);
    int ColumnCount() const;
    int ColumnWidth(int index) const;
    void SetColumnWidth(int index, int width);
    // With a rule, the columns take their widths from it (entry i for column i), given the list's
    // client width, afresh on every size change (a vertical scroll bar coming or going included);
    // a divider dragged to another width snaps back when it is let go. Without one they keep the
    // widths they were given.
    using TColumnWidthRule = std::vector<int> (*)(int clientWidth);
    void SetColumnWidthRule(TColumnWidthRule rule);
    HWND HeaderHandle() const;

    // Hidden, the list only marks itself unsorted; it sorts once when shown or read by position.
    // The selection and the focus mark stay with their rows through a sort.
    void SetVisible(bool visible) override;
    TListItem* Selected() const;
    void ClearSelection();

    // Raised once for each row whose selection changes: a move arrives as the old row's
    // deselection, then the new row's selection.
    TLVSelectItemEvent OnSelectItem;

protected:
    bool Notify(NMHDR* header, LRESULT& result) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void HandleDestroyed() override;

private:
    friend class TListItems;
    friend class TListItem;
    void SetExStyle(DWORD bit, bool on);
    void CaptionChanged();
    // Tells the control the number of rows and sorts them, when either is pending.
    void EnsureSorted() const;
    void ApplyCount() const;
    void SortNow() const;
    void AttachImages();
    void ApplyColumnWidths();
    bool Tracking() const;
    void HeaderChanged(UINT code);
    void SelectionChanged(const NMLISTVIEW& change);
    void GiveRow(NMLVDISPINFOW& info) const;
    int FindRow(const NMLVFINDITEMW& find) const;
    int StateIndex(UINT state) const;
    void MoveState(int from, int to, UINT state) const;

    TListItems itemsView_;
    mutable std::vector<std::unique_ptr<TListItem>> rows_;  // in the order the control shows
    mutable bool sortPending_ = false;
    mutable bool countPending_ = false;  // rows added that the control has not been told of
    mutable bool movingStates_ = false;  // a sort carries the selection along: no events
    TSortType sortType_ = TSortType::stNone;
    TChangeLink imageLink_;
    TListItem* selectedRow_ = nullptr;  // as the selection notices told it
    TColumnWidthRule columnWidthRule_ = nullptr;
    bool applyingWidths_ = false;
    bool tracking_ = false;  // a divider is being dragged
};

} // namespace vcl
