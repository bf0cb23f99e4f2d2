// The survey on the real desktop under Wine, against top-level windows this test makes itself.
#include "Survey.h"
#include "BuildWidth.h"
#include "uMain.h"
#include <gtest/gtest.h>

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

TEST_F(RealSurvey, RowsStandInLstrcmpOrder) {
    Make(L"Survey probe: order", nullptr, false);
    RefreshWindowList();
    auto* items = Form1->ListView1->Items;
    ASSERT_GT(items->Count(), 0);
    for (int i = 1; i < items->Count(); ++i)
        EXPECT_LE(lstrcmpW(items->Item(i - 1)->Caption().c_str(), items->Item(i)->Caption().c_str()), 0);
    // The control shows the rows in the same order as the items report them.
    HWND list = Form1->ListView1->Handle();
    for (int i = 0; i < items->Count(); ++i) {
        wchar_t text[300]{};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = 300;
        SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(items->Item(i)->Caption(), text);
    }
}

} // namespace
