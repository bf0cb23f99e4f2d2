#include "Sender.h"
#include "BuildWidth.h"
#include "Desktop.h"
#include "uMain.h"
#include <cstdint>
#include <cstring>

using namespace vcl;

namespace {

constexpr DWORD kSettleMs = 50;
constexpr DWORD kAfterInputMs = 25;
constexpr DWORD kForegroundPollMs = 5;
constexpr ULONGLONG kForegroundWaitMs = 500;
constexpr WORD kZKey = 0x5A;  // the Z key's virtual-key code ('Z')

static_assert(buildwidth::kInputSize == (buildwidth::k64 ? 40 : 28), "one INPUT record by build width");

// The row's window, or null when the handle no longer names a window of the row's process: a
// closed window's handle may since have been given to another program's window.
HWND TargetOf(const TListItem& row) {
    HWND window = buildwidth::WindowFromHandleText((*row.SubItems)[1]);
    auto rowPid = buildwidth::ParseHandleText<std::uint32_t>((*row.SubItems)[2]);
    if (!window || !rowPid || !desktop::IsWindow(window)) return nullptr;
    DWORD pid = 0;
    if (!desktop::GetWindowThreadProcessId(window, &pid) || pid != *rowPid) return nullptr;
    return window;
}

// SetForegroundWindow on another process's window may return before the change is done (Wine
// completes it asynchronously); keys injected before it lands go to whoever had the focus.
bool WaitForForeground(HWND target) {
    const ULONGLONG start = desktop::GetTickCount64();
    while (desktop::GetForegroundWindow() != target) {
        if (desktop::GetTickCount64() - start >= kForegroundWaitMs) return false;
        desktop::Sleep(kForegroundPollMs);
    }
    return true;
}

// The virtual-key code that types capital Z on this thread's current layout. Only the low byte
// is a key code; the batch presses no Shift, so the shift-state byte is dropped.
WORD ZKey() {
    const SHORT scan = desktop::VkKeyScanW(L'Z');
    return scan == -1 ? kZKey : WORD(scan & 0xFF);
}

void SendKeys() {
    const WORD z = ZKey();
    const struct {
        WORD vk;
        DWORD flags;
    } keys[4] = {{VK_LCONTROL, 0}, {z, 0}, {z, KEYEVENTF_KEYUP}, {VK_LCONTROL, KEYEVENTF_KEYUP}};
    INPUT batch[4];
    std::memset(batch, 0, sizeof batch);
    for (int i = 0; i < 4; ++i) {
        batch[i].type = INPUT_KEYBOARD;
        batch[i].ki.wVk = keys[i].vk;
        batch[i].ki.dwFlags = keys[i].flags;
    }
    static_assert(sizeof batch == 4 * buildwidth::kInputSize);
    desktop::SendInput(4, batch, buildwidth::kInputSize);  // fewer records inserted is not detected
}

} // namespace

void SendCtrlZ() {
    TListItem* row = Form1 ? Form1->ListView1->Selected() : nullptr;
    if (!row) return;
    HWND target = TargetOf(*row);
    if (!target) return;
    desktop::Sleep(kSettleMs);
    // ShowWindow and SetForegroundWindow wait on a thread that has stopped answering.
    if (desktop::IsHungAppWindow(target)) return;
    // The result says whether the window was visible before, not whether the call worked.
    desktop::ShowWindow(target, SW_SHOW);
    if (!desktop::SetForegroundWindow(target) || !WaitForForeground(target)) return;
    SendKeys();
    desktop::Sleep(kAfterInputMs);
    if (desktop::ShowWindow(Application->ActiveFormHandle(), SW_SHOW))
        desktop::SetForegroundWindow(Application->ActiveFormHandle());
}
