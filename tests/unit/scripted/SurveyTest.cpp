// The survey against a scripted desktop: which windows get rows, what the rows say, their order,
// the handles it gives back, and what an error in the list or the image list leaves behind.
#include "Survey.h"
#include "BuildWidth.h"
#include "PathOrder.h"
#include "Repeated.h"
#include "ScriptedForm.h"
#include "uMain.h"
#include <gtest/gtest.h>
#include <commctrl.h>

using namespace vcl;

namespace {

HWND H(std::intptr_t value) { return reinterpret_cast<HWND>(value); }

struct Row {
    std::wstring caption, title, handle, pid;
    int image;
};

class ScriptedSurvey : public ScriptedFormTest {
protected:
    void AddProcess(DWORD pid, const std::wstring& path, bool openable = true, bool hasIcon = true) {
        Desk().processes.push_back({pid, path, openable, hasIcon});
    }
    void AddWindow(std::intptr_t handle, DWORD pid, const std::wstring& title, LONG_PTR owner = 0) {
        Desk().windows.push_back({H(handle), pid, title, owner});
    }
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        auto* items = Form1->ListView1->Items;
        for (int i = 0; i < items->Count(); ++i) {
            TListItem* item = items->Item(i);
            EXPECT_EQ(item->SubItems->Count(), 3);
            rows.push_back({item->Caption(), (*item->SubItems)[0], (*item->SubItems)[1], (*item->SubItems)[2],
                            item->ImageIndex()});
        }
        return rows;
    }
    std::vector<std::wstring> Titles() {
        std::vector<std::wstring> titles;
        for (const auto& r : Rows()) titles.push_back(r.title);
        return titles;
    }
};

TEST_F(ScriptedSurvey, KeepsOnlyUnownedTitledWindowsOfReadableProcesses) {
    AddProcess(10, L"C:\\apps\\a.exe");
    AddProcess(20, L"C:\\apps\\locked.exe", /*openable=*/false);
    AddWindow(0x100, 10, L"first");
    AddWindow(0x110, 10, L"owned dialog", /*owner=*/0x100);
    AddWindow(0x120, 10, L"after the owned one");
    AddWindow(0x130, 10, L"");
    AddWindow(0x140, 20, L"elevated window");
    AddWindow(0x150, 30, L"process already gone");

    RefreshWindowList();

    std::vector<std::wstring> titles = Titles();
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"after the owned one", L"first"}));
    EXPECT_TRUE(Form1->ListView1->Visible());
}

TEST_F(ScriptedSurvey, RowTextsAreTheImagePathTitleHandleAndPid) {
    AddProcess(4294967295u, L"C:\\Program Files\\Tool\\tool.exe");
    AddWindow(0x3002E, 4294967295u, L"Tool window");
    RefreshWindowList();
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].caption, L"C:\\Program Files\\Tool\\tool.exe");
    EXPECT_EQ(rows[0].title, L"Tool window");
    EXPECT_EQ(rows[0].handle, L"196654");
    EXPECT_EQ(rows[0].pid, L"4294967295");
}

#ifdef _WIN64
TEST_F(ScriptedSurvey, HandleWithTheTopBitSetIsWrittenAsNegative) {
    AddProcess(5, L"C:\\a.exe");
    AddWindow(std::intptr_t(0xFFFFFFFF80001234ull), 5, L"high handle");
    RefreshWindowList();
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].handle, L"-2147478988");
}
#endif

struct TextCase {
    const char* name;
    std::wstring title;     // what the window holds
    std::wstring expected;  // what the row shows; empty: no row
    friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }
};

class SurveyTitles : public ScriptedSurvey, public ::testing::WithParamInterface<TextCase> {};

TEST_P(SurveyTitles, TitleIsTakenAsDeliveredAndCutAfter255UnitsBetweenCharacters) {
    AddProcess(7, L"C:\\t.exe");
    AddWindow(0x200, 7, GetParam().title);
    RefreshWindowList();
    auto rows = Rows();
    if (GetParam().expected.empty()) {
        EXPECT_TRUE(rows.empty());
    } else {
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurveyTitles,
    ::testing::Values(TextCase{"Empty", L"", L""},
                      TextCase{"Spaces", L"   ", L"   "},
                      TextCase{"MixedCase", L" Draft - MiXeD ", L" Draft - MiXeD "},
                      TextCase{"Exactly255", std::wstring(255, L't'), std::wstring(255, L't')},
                      TextCase{"Long300", std::wstring(200, L'a') + std::wstring(100, L'b'),
                               std::wstring(200, L'a') + std::wstring(55, L'b')},
                      // U+1F600 is the pair D83D DE00. A pair that ends at unit 254 or 255 fits;
                      // one that would lose its low half to the cut goes whole.
                      TextCase{"PairEndsAt254", std::wstring(252, L'a') + L"\xD83D\xDE00",
                               std::wstring(252, L'a') + L"\xD83D\xDE00"},
                      TextCase{"PairEndsAt255", std::wstring(253, L'a') + L"\xD83D\xDE00",
                               std::wstring(253, L'a') + L"\xD83D\xDE00"},
                      TextCase{"PairEndsAt256", std::wstring(254, L'a') + L"\xD83D\xDE00", std::wstring(254, L'a')},
                      TextCase{"PairsAtEvenOffsets", Repeated(L"\xD83D\xDE00", 150), Repeated(L"\xD83D\xDE00", 127)},
                      TextCase{"PairsAtOddOffsets", L"a" + Repeated(L"\xD83D\xDE00", 150),
                               L"a" + Repeated(L"\xD83D\xDE00", 127)},
                      // Lone surrogates of the title itself are kept, at the cut too.
                      TextCase{"LoneHighAtTheCut", std::wstring(254, L'a') + L"\xD83D" L"bc",
                               std::wstring(254, L'a') + L"\xD83D"},
                      TextCase{"LoneHighEndsTheTitle", std::wstring(254, L'a') + L"\xD83D",
                               std::wstring(254, L'a') + L"\xD83D"},
                      TextCase{"LoneHalvesInside", L"x\xDE00y\xD83Dz", L"x\xDE00y\xD83Dz"}),
    [](const auto& info) { return std::string(info.param.name); });

class SurveyPathLengths : public ScriptedSurvey, public ::testing::WithParamInterface<std::pair<size_t, bool>> {};

TEST_P(SurveyPathLengths, PathsUpTo255CharactersAreListed) {
    auto [length, listed] = GetParam();
    std::wstring path = L"C:\\" + std::wstring(length - 7, L'p') + L".exe";
    ASSERT_EQ(path.size(), length);
    AddProcess(8, path);
    AddWindow(0x300, 8, L"window");
    RefreshWindowList();
    auto rows = Rows();
    ASSERT_EQ(rows.size(), listed ? 1u : 0u);
    if (listed) {
        EXPECT_EQ(rows[0].caption, path);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SurveyPathLengths,
                         ::testing::Values(std::pair<size_t, bool>{8, true}, std::pair<size_t, bool>{255, true},
                                           std::pair<size_t, bool>{256, false},
                                           std::pair<size_t, bool>{300, false}));

TEST_F(ScriptedSurvey, RowWithoutIconHasNoImageAndTheOthersKeepTheirs) {
    AddProcess(1, L"C:\\a.exe");
    AddProcess(2, L"C:\\b-no-icon.exe", true, /*hasIcon=*/false);
    AddProcess(3, L"C:\\c.exe");
    AddWindow(0x10, 1, L"a");
    AddWindow(0x20, 2, L"b");
    AddWindow(0x30, 3, L"c");
    RefreshWindowList();
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].image, 0);   // a.exe, first icon added
    EXPECT_EQ(rows[1].image, -1);  // no icon
    EXPECT_EQ(rows[2].image, 1);   // c.exe, second icon added
    EXPECT_EQ(Form1->ImageList1->Count(), 2);
    // The control shows no image for that row, rather than asking us for one.
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 1;
    ASSERT_TRUE(SendMessageW(Form1->ListView1->Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.iImage, I_IMAGENONE);
}

TEST_F(ScriptedSurvey, ThreeWindowsOfOneProcessGiveThreeRowsAndThreeImages) {
    AddProcess(42, L"C:\\editor.exe");
    AddWindow(0x1000, 42, L"one");
    AddWindow(0x2000, 42, L"two");
    AddWindow(0x3000, 42, L"three");
    RefreshWindowList();
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    std::set<std::wstring> handles, titles;
    std::set<int> images;
    for (const auto& r : rows) {
        EXPECT_EQ(r.caption, L"C:\\editor.exe");
        EXPECT_EQ(r.pid, L"42");
        handles.insert(r.handle);
        titles.insert(r.title);
        images.insert(r.image);
    }
    EXPECT_EQ(handles.size(), 3u);
    EXPECT_EQ(titles.size(), 3u);
    EXPECT_EQ(images, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(Form1->ImageList1->Count(), 3);
    EXPECT_EQ(Desk().Count("ExtractAssociatedIconW"), 1);
}

// Each executable's icon is extracted once; every row still gets an image of its own, a copy of
// that icon, and every icon handle is destroyed exactly once, when the survey is over.
TEST_F(ScriptedSurvey, EachExecutablesIconIsExtractedOnceAndEveryRowGetsItsOwnImage) {
    AddProcess(1, L"C:\\apps\\editor.exe");
    AddProcess(2, L"C:\\apps\\editor.exe");  // a second process of the same executable
    AddProcess(3, L"C:\\apps\\Editor.exe");  // another path, by letter case
    AddProcess(4, L"C:\\apps\\plain.exe", true, /*hasIcon=*/false);
    AddWindow(0x10, 1, L"e1");
    AddWindow(0x20, 4, L"p1");
    AddWindow(0x30, 1, L"e2");
    AddWindow(0x40, 2, L"e3");
    AddWindow(0x50, 3, L"E1");
    AddWindow(0x60, 4, L"p2");
    AddWindow(0x70, 3, L"E2");
    int destroysDuringSurvey = -1;
    Desk().beforeStep = [&](size_t i) {
        if (i + 1 == Desk().windows.size()) destroysDuringSurvey = Desk().Count("DestroyIcon");
    };
    RefreshWindowList();
    auto& desk = Desk();
    std::vector<std::wstring> extracted;
    for (const auto& c : desk.calls)
        if (c.name == "ExtractAssociatedIconW") extracted.push_back(c.text);
    EXPECT_EQ(extracted, (std::vector<std::wstring>{L"C:\\apps\\editor.exe", L"C:\\apps\\plain.exe",
                                                    L"C:\\apps\\Editor.exe"}));
    // Window order: e1 image 0, p1 none, e2 image 1, e3 image 2, E1 image 3, p2 none, E2 image 4.
    std::map<std::wstring, int> imageOf;
    for (const auto& r : Rows()) imageOf[r.title] = r.image;
    EXPECT_EQ(imageOf, (std::map<std::wstring, int>{
                           {L"e1", 0}, {L"p1", -1}, {L"e2", 1}, {L"e3", 2}, {L"E1", 3}, {L"p2", -1}, {L"E2", 4}}));
    EXPECT_EQ(Form1->ImageList1->Count(), 5);
    ASSERT_EQ(desk.iconsHandedOut.size(), 2u);
    for (HICON icon : desk.iconsHandedOut) EXPECT_EQ(desk.iconDestroys[icon], 1);
    EXPECT_EQ(desk.Count("DestroyIcon"), 2);
    EXPECT_EQ(destroysDuringSurvey, 0);
}

// The image list has room for every window before the first image: it never grows (and so never
// copies the images before) during the survey.
TEST_F(ScriptedSurvey, ImageListRoomIsMadeBeforeTheFirstImage) {
    for (int i = 0; i < 40; ++i) {
        AddProcess(DWORD(i + 1), L"C:\\p" + std::to_wstring(i % 3) + L".exe");
        AddWindow(0x100 * (i + 1), DWORD(i + 1), L"w" + std::to_wstring(i));
    }
    std::set<HBITMAP> bitmaps;
    Desk().beforeStep = [&](size_t) {
        IMAGEINFO info{};
        if (Form1->ImageList1->Count() > 0 && ImageList_GetImageInfo(Form1->ImageList1->Handle(), 0, &info))
            bitmaps.insert(info.hbmImage);
    };
    RefreshWindowList();
    EXPECT_EQ(Form1->ImageList1->Count(), 40);
    EXPECT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(Form1->ImageList1->AllocBy, 4);
    EXPECT_EQ(Desk().Count("ExtractAssociatedIconW"), 3);
}

TEST_F(ScriptedSurvey, RowsAreOrderedByLstrcmpOfTheirPaths) {
    const size_t met = std::size(pathorder::kMet);
    for (size_t i = 0; i < met; ++i) {
        AddProcess(DWORD(100 + i), pathorder::kMet[i]);
        AddWindow(std::intptr_t(0x500 + 16 * i), DWORD(100 + i), L"w" + std::to_wstring(i));
    }
    RefreshWindowList();
    auto rows = Rows();
    ASSERT_EQ(rows.size(), met);
    for (size_t i = 0; i < rows.size(); ++i) {
        const pathorder::Placed& expected = pathorder::kSorted[i];
        EXPECT_EQ(rows[i].caption, expected.path) << i;
        // The texts of each row moved with it.
        EXPECT_EQ(rows[i].title, L"w" + std::to_wstring(expected.met)) << i;
        EXPECT_EQ(rows[i].pid, std::to_wstring(100 + expected.met)) << i;
    }
}

TEST_F(ScriptedSurvey, NoQualifyingWindowLeavesTheListEmptyAndVisible) {
    AddProcess(1, L"C:\\a.exe", /*openable=*/false);
    AddWindow(0x10, 1, L"cannot open");
    AddWindow(0x20, 99, L"");
    Form1->ListView1->SetVisible(false);
    RefreshWindowList();
    EXPECT_EQ(Form1->ListView1->Items->Count(), 0);
    EXPECT_TRUE(Form1->ListView1->Visible());
}

TEST_F(ScriptedSurvey, ARefreshStartsFromAnEmptyList) {
    AddProcess(1, L"C:\\a.exe");
    AddWindow(0x10, 1, L"a");
    RefreshWindowList();
    RefreshWindowList();
    EXPECT_EQ(Form1->ListView1->Items->Count(), 1);
}

TEST_F(ScriptedSurvey, EveryIconIsDestroyedOnceAndEveryProcessHandleClosedOnce) {
    AddProcess(1, L"C:\\a.exe");
    AddProcess(2, L"C:\\b.exe", true, /*hasIcon=*/false);
    AddProcess(3, std::wstring(256, L'x'));  // opened, but its path is too long
    AddWindow(0x10, 1, L"a");
    AddWindow(0x20, 1, L"a again");
    AddWindow(0x30, 2, L"b");
    AddWindow(0x40, 3, L"long path");
    AddWindow(0x50, 1, L"");  // untitled: its process is still opened and closed
    RefreshWindowList();
    auto& desk = Desk();
    EXPECT_TRUE(desk.openProcesses.empty());
    EXPECT_EQ(desk.Count("OpenProcess"), 5);
    EXPECT_EQ(desk.Count("CloseHandle"), 5);
    for (const auto& [handle, closes] : desk.processCloses) EXPECT_EQ(closes, 1) << handle;
    // a.exe's icon once for its two rows, b.exe asked once and has none, the long path never.
    EXPECT_EQ(desk.Count("ExtractAssociatedIconW"), 2);
    ASSERT_EQ(desk.iconsHandedOut.size(), 1u);
    EXPECT_EQ(desk.iconDestroys[desk.iconsHandedOut[0]], 1);
    EXPECT_EQ(desk.iconDestroys.size(), 1u);
}

TEST_F(ScriptedSurvey, CallsTheSystemWithTheDocumentedArguments) {
    AddProcess(77, L"C:\\x.exe");
    AddWindow(0x700, 77, L"x");
    bool hiddenDuringEnumeration = false;
    Desk().beforeStep = [&](size_t) { hiddenDuringEnumeration = !Form1->ListView1->Visible(); };
    RefreshWindowList();
    EXPECT_TRUE(hiddenDuringEnumeration);
    const auto& calls = Desk().calls;
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c.name);
    // A first enumeration only counts the windows, to size the image list.
    EXPECT_EQ(names, (std::vector<std::string>{"EnumWindows", "EnumWindows", "GetWindowThreadProcessId",
                                               "GetWindowOwnerLong", "GetWindowTextW", "OpenProcess",
                                               "QueryFullProcessImageNameW", "CloseHandle",
                                               "ExtractAssociatedIconW", "DestroyIcon"}));
    EXPECT_EQ(calls[3].args, (std::vector<long long>{0x700, -8}));
    // One unit past the 255 kept, to tell a pair parted by the cut from a lone surrogate.
    EXPECT_EQ(calls[4].args, (std::vector<long long>{0x700, 257}));
    EXPECT_EQ(calls[5].args, (std::vector<long long>{PROCESS_QUERY_INFORMATION, FALSE, 77}));
    EXPECT_EQ(calls[6].args[1], 0);    // Win32 path form
    EXPECT_EQ(calls[6].args[2], 256);  // size on entry
    EXPECT_EQ(calls[7].args[0], calls[6].args[0]);
    EXPECT_EQ(calls[8].args, (std::vector<long long>{
                                 static_cast<long long>(reinterpret_cast<std::intptr_t>(GetModuleHandleW(nullptr))),
                                 0}));
    EXPECT_EQ(calls[8].text, L"C:\\x.exe");
}

TEST_F(ScriptedSurvey, AnOwnedWindowStopsBeforeItsTitleIsRead) {
    AddProcess(1, L"C:\\a.exe");
    AddWindow(0x10, 1, L"owned", 0x99);
    RefreshWindowList();
    EXPECT_EQ(Desk().Count("GetWindowTextW"), 0);
    EXPECT_EQ(Desk().Count("OpenProcess"), 0);
    EXPECT_EQ(Form1->ListView1->Items->Count(), 0);
}

// Makes the real list view refuse to hold more rows, as when it runs out of memory.
LRESULT CALLBACK RefuseRows(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == LVM_SETITEMCOUNT && wParam > 0) return FALSE;
    return DefSubclassProc(window, message, wParam, lParam);
}

// The list learns the number of rows once, when it is shown at the end: a refusal is the
// survey's error, and no row is left that the list does not show.
TEST_F(ScriptedSurvey, ListFailureLeavesNoRowThatTheListDoesNotShow) {
    for (int i = 0; i < 5; ++i) {
        AddProcess(DWORD(i + 1), L"C:\\p" + std::to_wstring(i) + L".exe");
        AddWindow(0x100 * (i + 1), DWORD(i + 1), L"w" + std::to_wstring(i));
    }
    HWND list = Form1->ListView1->Handle();
    ASSERT_TRUE(SetWindowSubclass(list, RefuseRows, 1, 0));
    EXPECT_THROW(RefreshWindowList(), EOutOfResources);
    RemoveWindowSubclass(list, RefuseRows, 1);
    EXPECT_TRUE(Form1->ListView1->Visible());
    EXPECT_EQ(Form1->ListView1->Items->Count(), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(Desk().Count("GetWindowThreadProcessId"), 5);
    EXPECT_TRUE(Desk().openProcesses.empty());
    for (HICON icon : Desk().iconsHandedOut) EXPECT_EQ(Desk().iconDestroys[icon], 1);
}

TEST_F(ScriptedSurvey, ImageListFailureLeavesTheSurveyWithTheEarlierRowsKept) {
    AddProcess(1, L"C:\\a.exe", true, /*hasIcon=*/false);
    AddProcess(2, L"C:\\b.exe", true, /*hasIcon=*/false);
    AddProcess(3, L"C:\\c.exe");
    AddWindow(0x10, 1, L"a");
    AddWindow(0x20, 2, L"b");
    AddWindow(0x30, 3, L"c");
    AddWindow(0x40, 1, L"never reached");
    // An image list whose handle cannot be made: the first real icon needs it.
    Form1->ImageList1->SetWidth(0);
    EXPECT_THROW(RefreshWindowList(), Exception);
    // The rows before the failing window stay; the failing one leaves no half-made row.
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"a", L"b"}));
    // The icon of the failed step was still destroyed.
    ASSERT_EQ(Desk().iconsHandedOut.size(), 1u);
    EXPECT_EQ(Desk().iconDestroys[Desk().iconsHandedOut[0]], 1);
}

} // namespace
