// Start-up on the real desktop: CreateForm, the error report of an exception from a handler
// (FormCreate's survey included), the window opening after it, Run ending with 0 on close, and
// the application's title rule.
#include "RealForm.h"
#include "Handle.h"
#include <stdexcept>

using namespace vcl;
using realform::BoxWatcher;
using realform::PumpUntil;

namespace {

bool storedBeforeConstruction = false;

// The survey fails at its first icon: an image list of no width cannot be made.
class TFailingSurveyForm : public TForm1 {
public:
    explicit TFailingSurveyForm(TComponent* owner) : TForm1(owner) {
        storedBeforeConstruction = Form1 == this;
        ImageList1->SetWidth(0);
    }
};

class TPlainForm : public TForm {
public:
    explicit TPlainForm(TComponent* owner) : TForm(owner, L"TPlainForm", L"Zedtap plain form", 200, 100) {}
};

HWND madeWindow = nullptr;

class TThrowingForm : public TForm1 {
public:
    explicit TThrowingForm(TComponent* owner) : TForm1(owner) {
        madeWindow = Handle();
        throw Exception(L"construction failed");
    }
};

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        ASSERT_EQ(Application->MainForm(), nullptr);
    }
    void TearDown() override {
        delete Form1;
        Form1 = nullptr;
        Application->MainFormOnTaskBar = false;
        Application->ProcessMessages();
        EXPECT_EQ(Application->MainForm(), nullptr);
    }
};

// The whole start-up with a survey that throws: report, then the window opens and Run ends
// with 0 when it is closed.
TEST_F(Startup, SurveyErrorIsReportedAndTheWindowStillOpens) {
    Application->MainFormOnTaskBar = true;
    {
        BoxWatcher watcher;
        Application->CreateForm<TFailingSurveyForm>(Form1);
        const auto boxes = watcher.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, Application->Title);
        EXPECT_EQ(boxes[0].text, L"Invalid image list size");
        EXPECT_TRUE(boxes[0].hasErrorIcon);
    }
    ASSERT_NE(Form1, nullptr);
    EXPECT_TRUE(storedBeforeConstruction);
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_NE(dynamic_cast<TFailingSurveyForm*>(Form1), nullptr);
    // Shown again after the error: the rows added before it can be seen.
    EXPECT_TRUE(Form1->ListView1->Visible());
    HWND window = Form1->Handle();
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);

    std::atomic<bool> sawItOpen{false};
    std::thread closer([&] {
        for (int i = 0; i < 500 && !IsWindowVisible(window); ++i) Sleep(10);
        sawItOpen = IsWindowVisible(window) != FALSE;
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    const int exitCode = Application->Run();
    closer.join();
    EXPECT_TRUE(sawItOpen);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(IsWindow(window));
}

// An exception escaping a handler while the loop runs: reported with its message in UTF-16,
// and the window goes on.
TEST_F(Startup, HandlerErrorsAreReportedWithTheirMessage) {
    Form1 = new TForm1(nullptr);
    const struct {
        std::function<void()> raise;
        std::wstring message;
    } table[] = {
        {[] { throw std::runtime_error("Gr\xC3\xB6\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9F\x92\xA5"); }, L"Gr\u00F6\u00DFe \u2713 \U0001F4A5"},
        {[] { throw Exception(L"\u017Bó\u0142w"); }, L"\u017Bó\u0142w"},
        // A code with the customer bit set, which no system has a text for: the same words everywhere.
        {[] { throw EOSError(L"OpenProcess", 0x20000005); }, L"OpenProcess failed: error 536870917"},
        {[] { throw 42; }, L"Unknown error"},
    };
    Form1->Button1->SetEnabled(true);
    int clicks = 0;
    for (const auto& c : table) {
        Form1->Button1->OnClick = [&](TObject*) {
            ++clicks;
            c.raise();
        };
        BoxWatcher watcher;
        // A click as the mouse makes it, dispatched by the button's own window procedure.
        SendMessageW(Form1->Button1->Handle(), BM_CLICK, 0, 0);
        const auto boxes = watcher.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, Application->Title);
        EXPECT_EQ(boxes[0].text, c.message);
    }
    EXPECT_EQ(clicks, int(std::size(table)));
    EXPECT_TRUE(IsWindow(Form1->Handle()));
    EXPECT_TRUE(Form1->Button1->Enabled());
}

TEST_F(Startup, FailedConstructionLeavesNoFormAndRethrows) {
    TForm1* reference = reinterpret_cast<TForm1*>(std::uintptr_t(1));
    EXPECT_THROW(Application->CreateForm<TThrowingForm>(reference), Exception);
    EXPECT_EQ(reference, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
    ASSERT_NE(madeWindow, nullptr);
    EXPECT_FALSE(IsWindow(madeWindow));
}

TEST_F(Startup, MainFormOnTaskBarDecidesTheMainWindowsOwner) {
    for (bool onTaskBar : {true, false}) {
        Application->MainFormOnTaskBar = onTaskBar;
        TForm* form = nullptr;
        Application->CreateForm<TPlainForm>(form);
        ASSERT_EQ(Application->MainForm(), form);
        HWND window = form->Handle();
        EXPECT_EQ(GetWindow(window, GW_OWNER), onTaskBar ? nullptr : Application->Handle()) << onTaskBar;
        EXPECT_EQ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0, onTaskBar) << onTaskBar;
        // A second form is not the main window and is owned by nobody.
        TForm* second = nullptr;
        Application->CreateForm<TPlainForm>(second);
        EXPECT_EQ(Application->MainForm(), form);
        EXPECT_EQ(GetWindow(second->Handle(), GW_OWNER), nullptr);
        EXPECT_FALSE(GetWindowLongW(second->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
        delete second;
        delete form;
        EXPECT_EQ(Application->MainForm(), nullptr);
    }
    // The application window itself: untitled, no taskbar button, no size.
    HWND app = Application->Handle();
    RECT r{};
    GetWindowRect(app, &r);
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_EQ(GetWindowTextLengthW(app), 0);
    EXPECT_TRUE(GetWindowLongW(app, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
}

// The main window shows the application window, so that a hand-back which lands on it (no
// active window in this thread) goes on to SetForegroundWindow from the first delivery on.
TEST_F(Startup, TheMainWindowShowsTheApplicationWindow) {
    HWND app = Application->Handle();
    ShowWindow(app, SW_HIDE);
    ASSERT_FALSE(IsWindowVisible(app));
    Form1 = new TForm1(nullptr);
    EXPECT_TRUE(IsWindowVisible(app));
}

TEST(ApplicationTitle, IsTheProgramFileNameWithoutDirectoryAndExtension) {
    const struct {
        const wchar_t* path;
        const wchar_t* title;
    } table[] = {{L"C:\\x\\Zedtap.exe", L"Zedtap"},
                 {L"Zedtap.exe", L"Zedtap"},
                 {L"\\\\server\\share\\tools.v2\\a.b.exe", L"a.b"},
                 {L"Z:/work/build/Zedtap.exe", L"Zedtap"},
                 {L"C:\\dir.d\\noextension", L"noextension"},
                 {L"C:Zedtap.exe", L"Zedtap"}};
    for (const auto& c : table) EXPECT_EQ(TitleFromFileName(c.path), c.title);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_EQ(Application->Title, TitleFromFileName(self));
    EXPECT_EQ(Application->Title, L"unit_real");
}

// The bytes of a resource of this program.
std::vector<BYTE> ResourceBytes(const wchar_t* name, const wchar_t* type) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, name, type);
    if (!info) return {};
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, info)));
    return std::vector<BYTE>(bytes, bytes + SizeofResource(module, info));
}

// The application icon shows the MAINICON resource's one image, 32 by 32 at 24 bits: read back
// from the icon, its colours and its mask are that image's bytes.
TEST(ApplicationIcon, ShowsTheMainIconResourceImage) {
    Application->Initialize();
    ASSERT_NE(Application->Icon(), nullptr);
    // The group: a 6-byte header, then one 14-byte entry per image, ending with the image's id.
    const std::vector<BYTE> group = ResourceBytes(L"MAINICON", RT_GROUP_ICON);
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(group[6], 32);  // width
    EXPECT_EQ(group[7], 32);  // height
    const WORD id = WORD(group[18] | group[19] << 8);
    // The image: a 40-byte header, 32 rows of 96 bytes of colour, 32 rows of 4 bytes of mask,
    // each bottom row first.
    const std::vector<BYTE> image = ResourceBytes(MAKEINTRESOURCEW(id), RT_ICON);
    ASSERT_EQ(image.size(), 3240u);
    const std::vector<BYTE> colours(image.begin() + 40, image.begin() + 40 + 3072);
    const std::vector<BYTE> mask(image.begin() + 3112, image.end());

    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(Application->Icon(), &info));
    const os::BitmapHandle colour(info.hbmColor), monochrome(info.hbmMask);
    const os::ScreenDC screen(GetDC(nullptr));
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD palette[2];
    } format{};
    format.header = {sizeof(BITMAPINFOHEADER), 32, 32, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<BYTE> readColours(3072);
    EXPECT_EQ(GetDIBits(screen.get(), colour.get(), 0, 32, readColours.data(),
                        reinterpret_cast<BITMAPINFO*>(&format), DIB_RGB_COLORS),
              32);
    format.header = {sizeof(BITMAPINFOHEADER), 32, 32, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    std::vector<BYTE> readMask(128);
    EXPECT_EQ(GetDIBits(screen.get(), monochrome.get(), 0, 32, readMask.data(),
                        reinterpret_cast<BITMAPINFO*>(&format), DIB_RGB_COLORS),
              32);
    EXPECT_EQ(readColours, colours);
    EXPECT_EQ(readMask, mask);
}

} // namespace
