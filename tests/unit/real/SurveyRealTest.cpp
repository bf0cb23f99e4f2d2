// The survey on the real desktop under Wine, against top-level windows this test makes itself.
#include "Survey.h"
#include "BuildWidth.h"
#include "Desktop.h"
#include "PathOrder.h"
#include "uMain.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <commctrl.h>
#include <shellapi.h>

using namespace vcl;

namespace {

class RealSurvey : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZedtapSurveyProbe";
        RegisterClassW(&wc);
        form_ = new TForm1(nullptr);
        Form1 = form_;
    }
    void TearDown() override {
        for (HWND w : made_) DestroyWindow(w);
        delete form_;
        Form1 = nullptr;
    }
    HWND Make(const wchar_t* title, HWND owner, bool visible) {
        HWND w = CreateWindowExW(0, L"ZedtapSurveyProbe", title,
                                 WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 10, 10, 200, 100, owner,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        made_.push_back(w);
        return w;
    }
    const TListItem* RowOf(HWND w) {
        std::wstring handle = buildwidth::WindowHandleText(w);
        for (int i = 0; i < Form1->ListView1->Items->Count(); ++i) {
            TListItem* row = Form1->ListView1->Items->Item(i);
            if ((*row->SubItems)[1] == handle) return row;
        }
        return nullptr;
    }
    TForm1* form_ = nullptr;
    std::vector<HWND> made_;
};

std::wstring OwnImagePath() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

TEST_F(RealSurvey, ListsOwnUnownedTitledWindowsWithRealPathAndPid) {
    HWND titled = Make(L"Survey probe: titled", nullptr, true);
    HWND hidden = Make(L"Survey probe: hidden", nullptr, false);
    HWND untitled = Make(L"", nullptr, true);
    HWND owned = Make(L"Survey probe: owned", titled, true);

    RefreshWindowList();

    EXPECT_TRUE(Form1->ListView1->Visible());
    for (HWND listed : {titled, hidden}) {
        const TListItem* row = RowOf(listed);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(lstrcmpiW(row->Caption().c_str(), OwnImagePath().c_str()), 0) << row->Caption();
        EXPECT_EQ((*row->SubItems)[2], std::to_wstring(GetCurrentProcessId()));
        EXPECT_EQ(row->SubItems->Count(), 3);
    }
    EXPECT_EQ((*RowOf(titled)->SubItems)[0], L"Survey probe: titled");
    EXPECT_EQ(RowOf(untitled), nullptr);
    EXPECT_EQ(RowOf(owned), nullptr);
    // The form itself exists, hidden and unowned, while the survey runs.
    const TListItem* self = RowOf(Form1->Handle());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ((*self->SubItems)[0], L"Zedtap v0.0.0.1");
}

// The list sorts what the survey gives it once it is shown: the hand-worked order of the paths,
// on the real list view, which shows the rows in the order the items report them.
TEST_F(RealSurvey, RowsStandInLstrcmpOrder) {
    TListView* list = Form1->ListView1;
    list->SetVisible(false);
    const size_t met = std::size(pathorder::kMet);
    for (size_t i = 0; i < met; ++i) {
        TListItem* row = list->Items->Add();
        row->SetCaption(pathorder::kMet[i]);
        row->SubItems->Add(L"met " + std::to_wstring(i));
    }
    list->SetVisible(true);
    ASSERT_EQ(list->Items->Count(), int(met));
    for (size_t i = 0; i < met; ++i) {
        const pathorder::Placed& expected = pathorder::kSorted[i];
        TListItem* row = list->Items->Item(int(i));
        EXPECT_EQ(row->Caption(), expected.path) << i;
        EXPECT_EQ((*row->SubItems)[0], L"met " + std::to_wstring(expected.met)) << i;
        wchar_t text[300]{};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = 300;
        SendMessageW(list->Handle(), LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(text, expected.path) << i;
    }
}

// The owner query of this build (GetWindowLongW in the 32-bit one) on real windows: the owner of
// an owned window, nothing for an unowned one.
TEST_F(RealSurvey, OwnerQueryReadsTheOwnerOfARealWindow) {
    HWND owner = Make(L"Survey probe: owner", nullptr, false);
    HWND owned = Make(L"Survey probe: owned", owner, false);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(desktop::GetWindowOwnerLong(owned, buildwidth::kOwnerIndex)), owner);
    EXPECT_EQ(desktop::GetWindowOwnerLong(owner, buildwidth::kOwnerIndex), 0);
}

// The pixels of image `index` drawn on white, 16 by 16.
std::vector<COLORREF> Pixels(HIMAGELIST images, int index) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(images, index, dc, 0, 0, ILD_NORMAL);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Every row of this executable has an image of its own, each showing the executable's icon just
// as the image list shows that icon added to it directly.
TEST_F(RealSurvey, EveryRowOfAnExecutableShowsItsIconInAnImageOfItsOwn) {
    Make(L"Survey probe: one", nullptr, false);
    Make(L"Survey probe: two", nullptr, false);
    Make(L"Survey probe: three", nullptr, false);
    RefreshWindowList();
    std::vector<int> images;
    auto* items = Form1->ListView1->Items;
    for (int i = 0; i < items->Count(); ++i)
        if (lstrcmpiW(items->Item(i)->Caption().c_str(), OwnImagePath().c_str()) == 0)
            images.push_back(items->Item(i)->ImageIndex());
    ASSERT_GE(images.size(), 4u);  // three probes and the form
    std::sort(images.begin(), images.end());
    EXPECT_EQ(std::unique(images.begin(), images.end()), images.end());
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    WORD index = 0;
    HICON icon = ExtractAssociatedIconW(GetModuleHandleW(nullptr), path, &index);
    ASSERT_NE(icon, nullptr);
    HIMAGELIST direct = ImageList_Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 4);
    ASSERT_EQ(ImageList_ReplaceIcon(direct, -1, icon), 0);
    DestroyIcon(icon);
    const std::vector<COLORREF> expected = Pixels(direct, 0);
    ImageList_Destroy(direct);
    const std::vector<COLORREF> white(expected.size(), RGB(255, 255, 255));
    EXPECT_NE(expected, white);  // the icon shows something
    HIMAGELIST list = Form1->ImageList1->Handle();
    for (int image : images) EXPECT_EQ(Pixels(list, image), expected) << image;
}

} // namespace
