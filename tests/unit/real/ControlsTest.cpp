// The main window's controls on real windows under Wine: settings, geometry at 96 dpi and after
// a resize or a density change, the spin box, the selection and the send button, Tab, the
// list's column widths and the panel's bevel.
#include "RealForm.h"
#include <commctrl.h>

using namespace vcl;
using realform::Bounds;
using realform::FormTest;
using realform::PumpUntil;

namespace {

struct Rect {
    int left, top, width, height;
    friend bool operator==(const Rect&, const Rect&) = default;
};

void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}

Rect RectOf(const TWinControl* control) {
    RECT r = Bounds(control);
    return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

struct Placed {
    const char* name;
    TWinControl* (*control)(const TForm1&);
};

#define PLACED(name) {#name, [](const TForm1& f) -> TWinControl* { return f.name; }}
const Placed kPlaced[] = {PLACED(Panel1), PLACED(Panel2), PLACED(Button1), PLACED(Panel4),   PLACED(Label1),
                          PLACED(SpinEdit1), PLACED(Label2), PLACED(Panel3), PLACED(ListView1)};
#undef PLACED

std::vector<int> ColumnWidths(const TListView* list) {
    std::vector<int> widths;
    for (int i = 0; i < list->ColumnCount(); ++i) widths.push_back(list->ColumnWidth(i));
    return widths;
}

int ListClientWidth(const TListView* list) { return int(list->ClientRect().right); }

// Every windowed control on the form, the form's own children first.
void Collect(const TWinControl* control, std::vector<const TWinControl*>& out) {
    for (const TWinControl* child : control->Controls()) {
        out.push_back(child);
        Collect(child, out);
    }
}

// ---- settings and geometry ----

// The form at one density and client size, worked out by hand from its design (client 1394 x 624
// at 96 dpi; margins 3; Panel2 66 high with a 1-pixel bevel that does not scale; Panel4 115 wide;
// labels 13 and the spin box 22 high) and the alignment rules: alTop and alBottom children keep
// their height, alRight its width, alClient takes what the others leave, each inside its margins.
// With W x H the client size and, scaled to the dpi and rounded half away from zero, m the margin,
// P Panel2's height, Q Panel4's width, L a label's and S the spin box's height:
//
//   Panel1     0, 0, W, H
//   Panel2     m, H-m-P, W-2m, P            alBottom in Panel1
//   Panel3     0, 0, W, H-P-2m              alClient: what Panel2's outer box leaves
//   ListView1  m, m, W-2m, H-P-4m           alClient in Panel3
//   Panel4     W-2m-1-Q, 1, Q, P-2          alRight in Panel2's client 1, 1, W-2m-2, P-2
//   Button1    1+m, 1+m, W-4m-2-Q, P-2-2m   alClient: what Panel4 leaves of Panel2's client
//   Label1     m, m, Q-2m, L                alTop in Panel4
//   SpinEdit1  m, 3m+L, Q-2m, S             alTop below Label1's outer box
//   Label2     m, P-2-m-L, Q-2m, L          alBottom in Panel4
//
//   dpi   m   P    Q    L   S   font   (3, 66, 115, 13, 22 and -11 times dpi / 96)
//    96   3  66  115   13  22   -11
//   120   4  83  144   16  28   -14    (3.75, 82.5, 143.75, 16.25, 27.5, -13.75)
//   144   5  99  173   20  33   -17    (4.5, 99, 172.5, 19.5, 33, -16.5)
//
// The list's client area is 2 pixels narrower on each side (its sunken edge, the same at every
// dpi); of it Handle and PID take 75 and 50, and Executable and Title share the rest,
// Executable taking the odd pixel.
struct Geometry {
    int dpi, clientWidth, clientHeight;
    Rect rects[std::size(kPlaced)];
    int listClientWidth, executable, title, fontHeight;
};

void PrintTo(const Geometry& g, std::ostream* os) { *os << g.clientWidth << "x" << g.clientHeight << " at " << g.dpi; }

const Geometry kDesign{96, 1394, 624,
                       {{0, 0, 1394, 624}, {3, 555, 1388, 66}, {4, 4, 1265, 58}, {1272, 1, 115, 64}, {3, 3, 109, 13},
                        {3, 22, 109, 22}, {3, 48, 109, 13}, {0, 0, 1394, 552}, {3, 3, 1388, 546}},
                       1384, 630, 629, -11};

const Geometry kGeometries[] = {
    kDesign,
    // 96 dpi, 1001 x 437: only Panel2's top, Button1's width and the list's size change.
    {96, 1001, 437,
     {{0, 0, 1001, 437}, {3, 368, 995, 66}, {4, 4, 872, 58}, {879, 1, 115, 64}, {3, 3, 109, 13},
      {3, 22, 109, 22}, {3, 48, 109, 13}, {0, 0, 1001, 365}, {3, 3, 995, 359}},
     991, 433, 433, -11},
    // 96 dpi, 130 x 79: the smallest client that leaves the button and the list a pixel each. A
    // list 1 pixel high has no room for its edges (Wine then draws none), and below 125 pixels the
    // columns are no matter: neither is checked (-1).
    {96, 130, 79,
     {{0, 0, 130, 79}, {3, 10, 124, 66}, {4, 4, 1, 58}, {8, 1, 115, 64}, {3, 3, 109, 13},
      {3, 22, 109, 22}, {3, 48, 109, 13}, {0, 0, 130, 7}, {3, 3, 124, 1}},
     -1, -1, -1, -11},
    // 120 dpi, 1500 x 900. (The design size scaled, 1743 x 780 or more, does not fit the test's
    // 1600 x 1000 screen, and Wine keeps a window within the screen.)
    {120, 1500, 900,
     {{0, 0, 1500, 900}, {4, 813, 1492, 83}, {5, 5, 1338, 73}, {1347, 1, 144, 81}, {4, 4, 136, 16},
      {4, 28, 136, 28}, {4, 61, 136, 16}, {0, 0, 1500, 809}, {4, 4, 1492, 801}},
     1488, 682, 681, -14},
    // 144 dpi, resized to 1200 x 700.
    {144, 1200, 700,
     {{0, 0, 1200, 700}, {5, 596, 1190, 99}, {6, 6, 1005, 87}, {1016, 1, 173, 97}, {5, 5, 163, 20},
      {5, 35, 163, 33}, {5, 72, 163, 20}, {0, 0, 1200, 591}, {5, 5, 1190, 581}},
     1186, 531, 530, -17},
};

void ExpectGeometry(const TForm1& form, const Geometry& g) {
    for (size_t i = 0; i < std::size(kPlaced); ++i)
        EXPECT_EQ(RectOf(kPlaced[i].control(form)), g.rects[i]) << kPlaced[i].name;
    if (g.listClientWidth >= 0) {
        EXPECT_EQ(ListClientWidth(form.ListView1), g.listClientWidth);
        EXPECT_EQ(ColumnWidths(form.ListView1), (std::vector<int>{g.executable, g.title, 75, 50}));
    }
    LOGFONTW font{};
    ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form.Button1->Handle(), WM_GETFONT, 0, 0)),
                           sizeof font, &font));
    EXPECT_EQ(font.lfHeight, g.fontHeight);
}

// What the system does when the window moves to a monitor of another density: it suggests a
// window rectangle scaled by the ratio of the densities.
void MoveToDpi(TForm1& form, int dpi) {
    RECT r;
    GetWindowRect(form.Handle(), &r);
    const int from = form.PixelsPerInch();
    RECT suggested{r.left, r.top, r.left + MulDiv(r.right - r.left, dpi, from), r.top + MulDiv(r.bottom - r.top, dpi, from)};
    SendMessageW(form.Handle(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// Gives the form this client size through the frame its window has. The form's own
// SetClientSize works the frame out for the form's density, but Wine draws the frame of every
// window at the system's density, so after a move to another one that lands a pixel or two off.
void SetClientSizeThroughFrame(TForm1& form, int width, int height) {
    RECT window, client;
    GetWindowRect(form.Handle(), &window);
    GetClientRect(form.Handle(), &client);
    const int frameWidth = (window.right - window.left) - client.right;
    const int frameHeight = (window.bottom - window.top) - client.bottom;
    SetWindowPos(form.Handle(), nullptr, 0, 0, width + frameWidth, height + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

class MainWindow : public FormTest {};

TEST_F(MainWindow, GeometryAt96DpiIsTheDesignedTable) {
    ASSERT_EQ(form_->PixelsPerInch(), 96);
    EXPECT_EQ(form_->ClientWidth(), 1394);
    EXPECT_EQ(form_->ClientHeight(), 624);
    ExpectGeometry(*form_, kDesign);
}

class MainWindowGeometry : public FormTest, public ::testing::WithParamInterface<Geometry> {};

TEST_P(MainWindowGeometry, SizeAndDensityPlaceEveryControl) {
    const Geometry& g = GetParam();
    if (g.dpi != 96) MoveToDpi(*form_, g.dpi);
    ASSERT_EQ(form_->PixelsPerInch(), g.dpi);
    SetClientSizeThroughFrame(*form_, g.clientWidth, g.clientHeight);
    ASSERT_EQ(form_->ClientWidth(), g.clientWidth);
    ASSERT_EQ(form_->ClientHeight(), g.clientHeight);
    ExpectGeometry(*form_, g);
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowGeometry, ::testing::ValuesIn(kGeometries));

TEST_F(MainWindow, DensityChangeComesBackToTheDesign) {
    RECT original;
    GetWindowRect(form_->Handle(), &original);
    MoveToDpi(*form_, 144);
    ASSERT_EQ(form_->PixelsPerInch(), 144);
    // The client size is whatever the system's suggestion leaves; the fixed parts are scaled.
    EXPECT_EQ(RectOf(form_->Panel2).height, 99);
    EXPECT_EQ(RectOf(form_->Panel4).width, 173);

    // Back to 96 dpi at the original size: the designed table again, to the pixel.
    SendMessageW(form_->Handle(), 0x02E0, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&original));
    ASSERT_EQ(form_->PixelsPerInch(), 96);
    EXPECT_EQ(form_->ClientWidth(), 1394);
    EXPECT_EQ(form_->ClientHeight(), 624);
    ExpectGeometry(*form_, kDesign);
}

TEST_F(MainWindow, FormAndControlSettings) {
    HWND form = form_->Handle();
    EXPECT_EQ(form_->Text(), L"Zedtap v0.0.0.1");
    const LONG style = GetWindowLongW(form, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, LONG(WS_OVERLAPPEDWINDOW));
    EXPECT_FALSE(style & WS_VISIBLE);
    EXPECT_EQ(GetWindow(form, GW_OWNER), nullptr);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrW(form, GCLP_HBRBACKGROUND)), GetSysColorBrush(COLOR_BTNFACE));

    EXPECT_EQ(form_->Button1->Text(), L"Send CTRL-Z to selected");
    EXPECT_FALSE(form_->Button1->Enabled());
    EXPECT_EQ(GetWindowLongW(form_->Button1->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(form_->Label1->Text(), L"Number of loops:");
    EXPECT_EQ(form_->Label2->Text(), L"(limited from 1 to 99)");
    for (const TLabel* label : {form_->Label1, form_->Label2})
        EXPECT_EQ(GetWindowLongW(label->Handle(), GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
    EXPECT_EQ(form_->SpinEdit1->Text(), L"1");
    EXPECT_EQ(form_->SpinEdit1->MaxLength(), 2);
    EXPECT_EQ(form_->Panel2->BevelOuter(), TBevelCut::bvRaised);
    for (const TPanel* panel : {form_->Panel1, form_->Panel3, form_->Panel4})
        EXPECT_EQ(panel->BevelOuter(), TBevelCut::bvNone);
    for (const TPanel* panel : {form_->Panel1, form_->Panel2, form_->Panel3, form_->Panel4})
        EXPECT_EQ(panel->Text(), L"");

    // One font for everything: Tahoma, 11 pixels high, the default character set.
    std::vector<const TWinControl*> controls;
    Collect(form_, controls);
    ASSERT_EQ(controls.size(), 9u);
    for (const TWinControl* control : controls) {
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(control->Handle(), WM_GETFONT, 0, 0));
        ASSERT_EQ(font, form_->Font()) << realform::ClassOf(control->Handle());
        EXPECT_FALSE(control->TabStop()) << realform::ClassOf(control->Handle());
    }
    LOGFONTW font{};
    ASSERT_TRUE(GetObjectW(form_->Font(), sizeof font, &font));
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    EXPECT_FALSE(font.lfItalic || font.lfUnderline || font.lfStrikeOut);
}

TEST_F(MainWindow, ListSettings) {
    HWND list = form_->ListView1->Handle();
    const LONG style = GetWindowLongW(list, GWL_STYLE);
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_TRUE(style & LVS_SINGLESEL);
    EXPECT_TRUE(style & LVS_SHAREIMAGELISTS);
    EXPECT_FALSE(style & LVS_SHOWSELALWAYS);
    EXPECT_FALSE(style & LVS_EDITLABELS);
    EXPECT_FALSE(style & LVS_NOCOLUMNHEADER);
    const DWORD ex = DWORD(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    for (DWORD bit : {DWORD(LVS_EX_FULLROWSELECT), DWORD(LVS_EX_GRIDLINES), DWORD(LVS_EX_FLATSB),
                      DWORD(LVS_EX_DOUBLEBUFFER), DWORD(LVS_EX_INFOTIP)})
        EXPECT_TRUE(ex & bit) << std::hex << bit;

    std::vector<std::wstring> captions;
    for (int i = 0; i < form_->ListView1->ColumnCount(); ++i) {
        wchar_t text[32]{};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 32;
        SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        captions.push_back(text);
    }
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"Executable", L"Title", L"Handle", L"PID"}));

    // The manifest's common controls: the activation context sends comctl32 to the side-by-side
    // assembly, and that is the one the list comes from.
    ACTCTX_SECTION_KEYED_DATA redirect{};
    redirect.cbSize = sizeof redirect;
    EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll",
                                         &redirect));
    wchar_t path[MAX_PATH]{};
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH);
    EXPECT_NE(std::wstring(path).find(L"common-controls"), std::wstring::npos) << std::string(path, path + wcslen(path));

    // The small images are ImageList1's, attached once its handle exists.
    HIMAGELIST images = form_->ImageList1->Handle();
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), images);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
}

TEST_F(MainWindow, WindowIconComesFromTheIconFile) {
    HICON big = reinterpret_cast<HICON>(SendMessageW(form_->Handle(), WM_GETICON, ICON_BIG, 0));
    HICON small = reinterpret_cast<HICON>(SendMessageW(form_->Handle(), WM_GETICON, ICON_SMALL, 0));
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(big, Application->Icon());
    for (auto [icon, metric] : {std::pair{big, SM_CXICON}, std::pair{small, SM_CXSMICON}}) {
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP mask{};
        GetObjectW(info.hbmMask, sizeof mask, &mask);
        EXPECT_EQ(mask.bmWidth, GetSystemMetrics(metric));
        DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
    }
}

// The bevel as it is painted: Panel2's edges light above and left, dark below and right; the
// panels without a bevel show plain clBtnFace up to their edges.
TEST_F(MainWindow, PanelBevelIsPainted) {
    auto paint = [](const TPanel* panel, std::vector<COLORREF>& corners) {
        RECT r = panel->ClientRect();
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
        HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageW(panel->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        corners = {GetPixel(dc, 0, 0), GetPixel(dc, r.right - 1, r.bottom - 1), GetPixel(dc, 1, 1),
                   GetPixel(dc, r.right - 2, r.bottom - 2)};
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    };
    std::vector<COLORREF> corners;
    paint(form_->Panel2, corners);
    EXPECT_EQ(corners[0], GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(corners[1], GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(corners[2], GetSysColor(COLOR_BTNFACE));  // one pixel wide
    EXPECT_EQ(corners[3], GetSysColor(COLOR_BTNFACE));
    paint(form_->Panel4, corners);
    for (COLORREF c : corners) EXPECT_EQ(c, GetSysColor(COLOR_BTNFACE));
}

// ---- the spin box ----

class SpinBox : public FormTest {
protected:
    TSpinEdit* Spin() { return form_->SpinEdit1; }
    void Type(wchar_t ch) { SendMessageW(Spin()->Handle(), WM_CHAR, ch, 1); }
};

TEST_F(SpinBox, KeyFilterRefusesAllButDigitsSignsSeparatorAndControlCharacters) {
    wchar_t separator[8]{};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    const struct {
        wchar_t ch;
        bool accepted;
    } table[] = {{L'0', true}, {L'7', true},  {L'9', true},  {L'+', true},  {L'-', true},
                 {separator[0], true},        {L'a', false}, {L'Z', false}, {L' ', false},
                 {L'*', false}, {L'/', false}, {L'\r', false}, {L'\x00e9', false}, {L'\x0663', false}};
    for (const auto& c : table) {
        Spin()->SetText(L"");
        Type(c.ch);
        EXPECT_EQ(Spin()->Text(), c.accepted ? std::wstring(1, c.ch) : L"") << int(c.ch);
        EXPECT_EQ(Spin()->IsValidChar(c.ch), c.accepted) << int(c.ch);
    }
    // Control characters other than Enter pass: Backspace still deletes.
    Spin()->SetText(L"5");
    SendMessageW(Spin()->Handle(), EM_SETSEL, 1, 1);
    Type(L'\b');
    EXPECT_EQ(Spin()->Text(), L"");
    // Two characters at most.
    for (wchar_t ch : {L'1', L'2', L'3'}) Type(ch);
    EXPECT_EQ(Spin()->Text(), L"12");
}

TEST_F(SpinBox, ValueReadsTheTextWithoutClamping) {
    const struct {
        const wchar_t* text;
        int value;
    } table[] = {{L"", 1},   {L"-", 1},    {L"+", 1},   {L"abc", 1}, {L"1.5", 1}, {L"5.", 1},
                 {L" ", 1},  {L"- 5", 1},  {L"5 5", 1},
                 // Blanks around the number are accepted.
                 {L" 5", 5}, {L"7 ", 7},   {L" 7 ", 7}, {L"\t-3", -3},
                 {L"5", 5},  {L"+7", 7},   {L"-5", -5}, {L"0", 0},   {L"99", 99}, {L"150", 150},
                 {L"2147483647", 2147483647}, {L"2147483648", 1}, {L"-2147483648", int(-2147483647 - 1)}};
    for (const auto& c : table) {
        Spin()->SetText(c.text);
        EXPECT_EQ(Spin()->Value(), c.value) << '"' << std::string(c.text, c.text + wcslen(c.text)) << '"';
        EXPECT_EQ(Spin()->Text(), c.text) << "reading changed the text";
    }
}

TEST_F(SpinBox, SetValueClampsAndWritesTheText) {
    const struct {
        int value;
        const wchar_t* text;
    } table[] = {{1, L"1"}, {42, L"42"}, {99, L"99"}, {0, L"1"}, {-5, L"1"}, {100, L"99"}, {2147483647, L"99"}};
    for (const auto& c : table) {
        Spin()->SetValue(c.value);
        EXPECT_EQ(Spin()->Text(), c.text) << c.value;
    }
}

// Pixels of the arrows on the screen that are not the edit's white.
int PaintedArrowPixels(HWND button) {
    RECT r;
    GetWindowRect(button, &r);
    HDC screen = GetDC(nullptr);
    int painted = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (GetPixel(screen, x, y) != GetSysColor(COLOR_WINDOW)) ++painted;
    ReleaseDC(nullptr, screen);
    return painted;
}

// The edit repaints its frame when it gets the focus; the arrows inside it must survive that.
TEST_F(SpinBox, ArrowsStayDrawnWhenTheBoxHasTheFocus) {
    ShowActive();
    HWND button = Spin()->ButtonHandle();
    RECT r;
    GetWindowRect(button, &r);
    const int quarter = (r.right - r.left) * (r.bottom - r.top) / 4;
    ASSERT_TRUE(PumpUntil([&] { return PaintedArrowPixels(button) > quarter; }, 2000)) << "arrows not drawn at all";
    PumpUntil([] { return false; }, 100);  // let the first paint settle
    const int shown = PaintedArrowPixels(button);
    Spin()->SetFocus();
    Type(L'5');
    // Whatever the edit paints comes first, then the arrows again.
    PumpUntil([&] { return PaintedArrowPixels(button) == shown; }, 1000);
    EXPECT_EQ(PaintedArrowPixels(button), shown);
}

enum class Press { ArrowUp, ArrowDown, KeyUp, KeyDown };

class SpinStep : public SpinBox {
protected:
    void Do(Press press) {
        HWND button = Spin()->ButtonHandle();
        RECT r;
        GetClientRect(button, &r);
        switch (press) {
        case Press::ArrowUp:
        case Press::ArrowDown: {
            // A click on the upper or the lower arrow, as the mouse gives it.
            const LPARAM at = MAKELPARAM(r.right / 2, press == Press::ArrowUp ? r.bottom / 4 : r.bottom * 3 / 4);
            SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(button, WM_LBUTTONUP, 0, at);
            break;
        }
        case Press::KeyUp:
        case Press::KeyDown:
            SendMessageW(Spin()->Handle(), WM_KEYDOWN, press == Press::KeyUp ? VK_UP : VK_DOWN, 1);
            SendMessageW(Spin()->Handle(), WM_KEYUP, press == Press::KeyUp ? VK_UP : VK_DOWN, 0xC0000001);
            break;
        }
    }
};

TEST_F(SpinStep, ArrowsAndKeysStepByOneAndClamp) {
    ASSERT_NE(Spin()->ButtonHandle(), nullptr);
    EXPECT_TRUE(IsChild(Spin()->Handle(), Spin()->ButtonHandle()));
    const struct {
        const wchar_t* start;
        bool up;
        const wchar_t* after;
    } table[] = {{L"1", true, L"2"},   {L"50", true, L"51"}, {L"98", true, L"99"}, {L"99", true, L"99"},
                 {L"2", false, L"1"},  {L"1", false, L"1"},  {L"99", false, L"98"}, {L"-5", true, L"1"},
                 {L"-5", false, L"1"}, {L"", true, L"2"},    {L"abc", false, L"1"}};
    for (Press arrow : {Press::ArrowUp, Press::KeyUp}) {
        for (const auto& c : table) {
            Spin()->SetText(c.start);
            Do(c.up ? arrow : (arrow == Press::ArrowUp ? Press::ArrowDown : Press::KeyDown));
            EXPECT_EQ(Spin()->Text(), c.after)
                << (arrow == Press::ArrowUp ? "arrow " : "key ") << (c.up ? "up from " : "down from ")
                << std::string(c.start, c.start + wcslen(c.start));
        }
    }
}

// Leaving for another control of the window: the box then shows the value it reads as.
TEST_F(SpinBox, LeavingClampsAnIntegerAndRewritesTextThatHoldsNone) {
    ShowActive();
    const struct {
        const wchar_t* typed;
        const wchar_t* after;
    } table[] = {{L"-5", L"1"}, {L"0", L"1"}, {L"150", L"99"}, {L"42", L"42"}, {L" 7", L" 7"},
                 {L"", L"1"},   {L"-", L"1"}, {L"abc", L"1"},  {L"5.", L"1"},  {L" ", L"1"}};
    for (const auto& c : table) {
        Spin()->SetFocus();
        ASSERT_TRUE(Spin()->Focused());
        Spin()->SetText(c.typed);
        form_->ListView1->SetFocus();
        EXPECT_EQ(Spin()->Text(), c.after) << std::string(c.typed, c.typed + wcslen(c.typed));
    }
}

// The focus leaves the spin box on the press, so the click reads a clamped value.
TEST_F(SpinBox, PressOnTheButtonClampsBeforeTheClick) {
    ShowActive();
    std::vector<int> valuesAtClick;
    form_->Button1->SetEnabled(true);
    form_->Button1->OnClick = [&](TObject*) { valuesAtClick.push_back(form_->SpinEdit1->Value()); };
    for (const wchar_t* typed : {L"-5", L"0", L"-", L"", L"5."}) {
        Spin()->SetFocus();
        Spin()->SetText(typed);
        RECT r = form_->Button1->ClientRect();
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        SendMessageW(form_->Button1->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        EXPECT_TRUE(form_->Button1->Focused());
        SendMessageW(form_->Button1->Handle(), WM_LBUTTONUP, 0, at);
    }
    EXPECT_EQ(valuesAtClick, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(Spin()->Text(), L"1");  // no integer: shown as the 1 it reads as
}

// Switching to another program is no leaving: what the user was typing stays as typed.
TEST_F(SpinBox, SwitchingToAnotherThreadsWindowLeavesTheTextAlone) {
    // A top-level window of another thread stands in for another program's.
    struct Elsewhere {
        std::atomic<HWND> window{nullptr};
        std::atomic<bool> stop{false};
        std::thread thread{[this] {
            HWND w = CreateWindowExW(0, L"STATIC", L"elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
            window = w;
            while (!stop) {
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            }
            DestroyWindow(w);
        }};
        ~Elsewhere() {
            stop = true;
            thread.join();
        }
    } elsewhere;
    ASSERT_TRUE(PumpUntil([&] { return elsewhere.window.load() != nullptr; }));
    const HWND other = elsewhere.window;
    ShowWindow(form_->Handle(), SW_SHOW);
    // The window manager may hand the focus on a moment later: ask again until it holds.
    auto bringForward = [&](HWND window, const std::function<bool()>& done) {
        return PumpUntil([&] {
            if (GetForegroundWindow() != window) SetForegroundWindow(window);
            return GetForegroundWindow() == window && done();
        });
    };
    for (const wchar_t* typed : {L"-5", L"150", L"abc", L""}) {
        SCOPED_TRACE(std::string(typed, typed + wcslen(typed)));
        ASSERT_TRUE(bringForward(form_->Handle(), [&] { return GetActiveWindow() == form_->Handle(); }))
            << "the form did not come to the front";
        Spin()->SetFocus();
        ASSERT_TRUE(Spin()->Focused());
        Spin()->SetText(typed);
        ASSERT_TRUE(bringForward(other, [&] { return !Spin()->Focused(); }))
            << "the other thread's window did not take the foreground";
        EXPECT_EQ(Spin()->Text(), typed);
    }
}

// ---- selection and the send button ----

class Selection : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        for (const wchar_t* caption : {L"C:\\a.exe", L"C:\\b.exe", L"C:\\c.exe"}) AddRow(caption);
        form_->ListView1->OnSelectItem = [this](TObject* sender, TListItem* item, bool selected) {
            EXPECT_EQ(sender, form_->ListView1);
            events_.push_back({item ? item->Caption() : L"(none)", selected});
            form_->ListView1SelectItem(sender, item, selected);
        };
    }
    struct Event {
        std::wstring caption;
        bool selected;
        friend bool operator==(const Event&, const Event&) = default;
        friend void PrintTo(const Event& e, std::ostream* os) {
            *os << (e.selected ? "+" : "-") << std::string(e.caption.begin(), e.caption.end());
        }
    };
    TListItem* Row(int i) { return form_->ListView1->Items->Item(i); }
    std::vector<Event> events_;
};

TEST_F(Selection, ButtonFollowsTheSelectionAndAMoveIsOldThenNew) {
    EXPECT_FALSE(form_->Button1->Enabled());
    Row(0)->SetSelected(true);
    EXPECT_TRUE(form_->Button1->Enabled());
    Row(1)->SetSelected(true);
    EXPECT_TRUE(form_->Button1->Enabled());
    EXPECT_EQ(form_->ListView1->Selected(), Row(1));
    Row(1)->SetSelected(false);
    EXPECT_FALSE(form_->Button1->Enabled());
    EXPECT_EQ(form_->ListView1->Selected(), nullptr);
    EXPECT_EQ(events_, (std::vector<Event>{{L"C:\\a.exe", true},
                                           {L"C:\\a.exe", false},
                                           {L"C:\\b.exe", true},
                                           {L"C:\\b.exe", false}}));
}

TEST_F(Selection, ArrowKeysInTheListMoveTheSelectionAndTheFocusMarkRaisesNothing) {
    ShowActive();
    form_->ListView1->SetFocus();
    HWND list = form_->ListView1->Handle();
    // What a click on the first row leaves: selected and carrying the focus mark.
    LVITEMW click{};
    click.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    click.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&click));
    events_.clear();
    PostMessageW(list, WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(list, WM_KEYUP, VK_DOWN, 0xC0000001);
    ASSERT_TRUE(PumpUntil([&] { return form_->ListView1->Selected() == Row(1); }));
    EXPECT_TRUE(form_->Button1->Enabled());
    EXPECT_EQ(events_, (std::vector<Event>{{L"C:\\a.exe", false}, {L"C:\\b.exe", true}}));

    // Moving only the focus mark changes no selection.
    events_.clear();
    LVITEMW focus{};
    focus.stateMask = LVIS_FOCUSED;
    focus.state = LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&focus));
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(form_->Button1->Enabled());
}

// A notice for all rows at once (iItem -1) is reported as the selected row's deselection.
TEST_F(Selection, AllRowsNoticeReportsThePreviouslySelectedRow) {
    Row(2)->SetSelected(true);
    events_.clear();
    NMLISTVIEW all{};
    all.hdr.hwndFrom = form_->ListView1->Handle();
    all.hdr.idFrom = 0;
    all.hdr.code = LVN_ITEMCHANGED;
    all.iItem = -1;
    all.uChanged = LVIF_STATE;
    all.uOldState = LVIS_SELECTED;
    all.uNewState = 0;
    SendMessageW(form_->Panel3->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&all));
    EXPECT_EQ(events_, (std::vector<Event>{{L"C:\\c.exe", false}}));
    EXPECT_FALSE(form_->Button1->Enabled());
    // Nothing selected any more: a second such notice reports nothing.
    SendMessageW(form_->Panel3->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&all));
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(Selection, ClearSelectionDisablesTheButton) {
    Row(1)->SetSelected(true);
    ASSERT_TRUE(form_->Button1->Enabled());
    form_->ListView1->ClearSelection();
    EXPECT_FALSE(form_->Button1->Enabled());
    EXPECT_EQ(events_.back(), (Event{L"C:\\b.exe", false}));
}

// The sender takes the selected row's handle: the row it names is the one the list shows
// selected, also when the order changed and the list has not been sorted yet.
TEST_F(Selection, SelectedIsTheRowShownSelectedWhileASortIsPending) {
    TListView* view = form_->ListView1;
    HWND list = view->Handle();
    view->SetVisible(false);
    Row(0)->SetCaption(L"C:\\d.exe");  // a.exe becomes d.exe: it belongs last, once sorted
    // The first row as the control holds it now is selected, as a click there would do.
    LVITEMW select{};
    select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    select.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
    ASSERT_EQ(events_, (std::vector<Event>{{L"C:\\d.exe", true}}));

    TListItem* selected = view->Selected();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Caption(), L"C:\\d.exe");
    EXPECT_EQ((*selected->SubItems)[0], L"title of C:\\a.exe");
    EXPECT_EQ(selected->Index(), 2);
    // The control shows that same row selected and focused, and the sort reported nothing.
    const int shown = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED)), 2);
    wchar_t text[64]{};
    LVITEMW item{};
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(list, LVM_GETITEMTEXTW, shown, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, L"C:\\d.exe");
    EXPECT_EQ(Row(0)->Caption(), L"C:\\b.exe");
    EXPECT_EQ(events_.size(), 1u);
    view->SetVisible(true);
    EXPECT_EQ(view->Selected(), selected);
    EXPECT_TRUE(selected->Selected());
}

// The list asks for a row by the start of its caption when the user types in it.
TEST_F(Selection, TypedTextFindsTheNextRowWhoseCaptionStartsWithIt) {
    HWND list = form_->ListView1->Handle();
    const struct {
        const wchar_t* text;
        UINT flags;
        int start;  // -1: from the first row
        int found;
    } table[] = {
        {L"c:\\B", LVFI_PARTIAL | LVFI_STRING, -1, 1},            // case ignored
        {L"C:\\", LVFI_PARTIAL | LVFI_STRING, -1, 0},              // the first of several
        {L"C:\\c.exe", LVFI_STRING, -1, 2},                        // the whole caption
        {L"C:\\c", LVFI_STRING, -1, -1},                           // whole, so no prefix
        {L"D:\\", LVFI_PARTIAL | LVFI_STRING | LVFI_WRAP, -1, -1},
    };
    for (const auto& c : table) {
        LVFINDINFOW find{};
        find.flags = c.flags;
        find.psz = c.text;
        EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, WPARAM(c.start), reinterpret_cast<LPARAM>(&find)), c.found)
            << std::string(c.text, c.text + lstrlenW(c.text)) << " after " << c.start;
    }
}

// ---- Tab ----

TEST_F(MainWindow, TabMovesTheFocusNowhere) {
    ShowActive();
    form_->Button1->SetEnabled(true);
    form_->SpinEdit1->SetText(L"7");
    for (TWinControl* control : std::initializer_list<TWinControl*>{form_->ListView1, form_->SpinEdit1, form_->Button1}) {
        control->SetFocus();
        ASSERT_TRUE(control->Focused());
        for (int i = 0; i < 2; ++i) {
            // Through the message loop, as the keyboard delivers it: down, character, up.
            PostMessageW(control->Handle(), WM_KEYDOWN, VK_TAB, 0x000F0001);
            PostMessageW(control->Handle(), WM_KEYUP, VK_TAB, 0xC00F0001);
            Application->ProcessMessages();
        }
        EXPECT_TRUE(control->Focused()) << realform::ClassOf(control->Handle());
    }
    EXPECT_EQ(form_->SpinEdit1->Text(), L"7");
}

// ---- column widths ----

class Columns : public FormTest {
protected:
    HWND Header() { return form_->ListView1->HeaderHandle(); }
    // The column's width just before the button is let go.
    int Drag(int column, int dx) {
        RECT item;
        SendMessageW(Header(), HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&item));
        const int y = (item.bottom - item.top) / 2;
        SendMessageW(Header(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.right - 1, y));
        for (int step = 1; step <= 4; ++step)
            SendMessageW(Header(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(item.right - 1 + dx * step / 4, y));
        HDITEMW tracked{};
        tracked.mask = HDI_WIDTH;
        SendMessageW(Header(), HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&tracked));
        SendMessageW(Header(), WM_LBUTTONUP, 0, MAKELPARAM(item.right - 1 + dx, y));
        return tracked.cxy;
    }
};

TEST_F(Columns, DraggedDividerSnapsBack) {
    const struct {
        int column, dx;
    } drags[] = {{2, 60}, {2, -40}, {3, 90}, {3, -30}, {0, -200}, {1, 150}};
    const std::vector<int> designed{630, 629, 75, 50};
    for (const auto& d : drags) {
        // While dragged the column follows the mouse.
        EXPECT_EQ(Drag(d.column, d.dx), designed[size_t(d.column)] + d.dx) << "column " << d.column;
        PumpUntil([&] { return ColumnWidths(form_->ListView1) == designed; }, 2000);
        EXPECT_EQ(ColumnWidths(form_->ListView1), designed) << "column " << d.column << " dragged by " << d.dx;
    }
}

TEST_F(Columns, WidthSetThroughTheHeaderSnapsBack) {
    for (int column : {0, 2, 3}) {
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        item.cxy = 200;
        SendMessageW(Header(), HDM_SETITEMW, column, reinterpret_cast<LPARAM>(&item));
        Application->ProcessMessages();
        EXPECT_EQ(ColumnWidths(form_->ListView1), (std::vector<int>{630, 629, 75, 50})) << column;
    }
}

TEST_F(Columns, VerticalScrollBarNarrowsTheSharedColumns) {
    const int before = ListClientWidth(form_->ListView1);
    for (int i = 0; i < 200; ++i) AddRow(L"C:\\row" + std::to_wstring(i) + L".exe");
    Application->ProcessMessages();
    const int after = ListClientWidth(form_->ListView1);
    ASSERT_LT(after, before) << "no vertical scroll bar came";
    const std::vector<int> widths = ColumnWidths(form_->ListView1);
    const int shared = after - 75 - 50;
    EXPECT_EQ(widths, (std::vector<int>{shared - shared / 2, shared / 2, 75, 50}));
}

// ---- the window icon's file ----

std::vector<BYTE> WindowIconFile() {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, L"WINDOWICON", MAKEINTRESOURCEW(10));
    if (!info) return {};
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, info)));
    return std::vector<BYTE>(bytes, bytes + SizeofResource(module, info));
}

int IconWidth(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return 0;
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return mask.bmWidth;
}

void Put32(std::vector<BYTE>& file, size_t at, DWORD value) {
    for (int i = 0; i < 4; ++i) file[at + i] = BYTE(value >> (8 * i));
}

TEST(IconFile, MakesAnIconOfTheAskedSizeAndRefusesDamagedFiles) {
    const std::vector<BYTE> good = WindowIconFile();
    ASSERT_EQ(good.size(), 3262u);
    for (int size : {16, 32, 48}) {
        HICON icon = CreateIconFromFileImage(good.data(), good.size(), size, size);
        ASSERT_NE(icon, nullptr) << size;
        EXPECT_EQ(IconWidth(icon), size);
        DestroyIcon(icon);
    }
    const struct {
        const char* damage;
        std::function<void(std::vector<BYTE>&)> apply;
    } damaged[] = {
        {"reserved word set", [](auto& f) { f[0] = 1; }},
        {"a cursor file", [](auto& f) { f[2] = 2; }},
        {"no images", [](auto& f) { f[4] = 0; }},
        {"entries past the end", [](auto& f) { f[4] = 200; }},
        {"image past the end", [](auto& f) { Put32(f, 6 + 12, DWORD(f.size())); }},
        {"image longer than the file", [](auto& f) { Put32(f, 6 + 8, DWORD(f.size())); }},
        {"empty image", [](auto& f) { Put32(f, 6 + 8, 0); }},
        {"cut short", [](auto& f) { f.resize(10); }},
    };
    for (const auto& d : damaged) {
        std::vector<BYTE> file = good;
        d.apply(file);
        EXPECT_EQ(CreateIconFromFileImage(file.data(), file.size(), 32, 32), nullptr) << d.damage;
    }
}

// Of several images, the one whose stated width is nearest the asked size is used.
TEST(IconFile, PicksTheImageNearestTheAskedSize) {
    const std::vector<BYTE> good = WindowIconFile();
    ASSERT_GT(good.size(), 22u);
    const size_t imageSize = good.size() - 22;
    // Two entries: a 64-pixel one whose image bytes are rubbish, then the real 32-pixel one.
    std::vector<BYTE> file(6 + 2 * 16);
    file[2] = 1;
    file[4] = 2;
    std::copy(good.begin() + 6, good.begin() + 22, file.begin() + 6 + 16);
    std::copy(good.begin() + 6, good.begin() + 22, file.begin() + 6);
    file[6] = 64;
    file[7] = 64;
    Put32(file, 6 + 12, DWORD(file.size()));
    file.insert(file.end(), imageSize, BYTE(0xCD));
    Put32(file, 6 + 16 + 12, DWORD(file.size()));
    file.insert(file.end(), good.begin() + 22, good.end());

    HICON near32 = CreateIconFromFileImage(file.data(), file.size(), 32, 32);
    EXPECT_NE(near32, nullptr);
    if (near32) DestroyIcon(near32);
    EXPECT_EQ(CreateIconFromFileImage(file.data(), file.size(), 64, 64), nullptr);
}

} // namespace
