// The send benchmark's desktop, linked in place of the os library's as the scripted tests link
// theirs: every call of os/Desktop.h, made on the real desktop, so the sender runs as it is.
#include "SendDesktop.h"
#include <algorithm>
#include <chrono>
// The real desktop as real_desktop: os/Win32Desktop.cpp is compiled once more for this benchmark
// with desktop defined as real_desktop (CMakeLists.txt), and so are its declarations here. Read
// under that name only, Desktop.h does not hold the definitions below to its own: the link does.
#define desktop real_desktop
#include "Desktop.h"
#undef desktop

namespace sendbench {

std::vector<Moments> g_moments;
HWND g_target = nullptr;

double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {
void Mark(Moment m, bool onlyFirst = false) {
    if (g_moments.empty() || (onlyFirst && g_moments.back().seen[m])) return;
    g_moments.back().at[m] = Now();
    g_moments.back().seen[m] = true;
}
} // namespace

} // namespace sendbench

namespace desktop {

using namespace sendbench;

// The calls that mark nothing.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM context) { return real_desktop::EnumWindows(proc, context); }
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    return real_desktop::GetWindowThreadProcessId(window, processId);
}
LONG_PTR GetWindowOwnerLong(HWND window, int index) { return real_desktop::GetWindowOwnerLong(window, index); }
int GetWindowTextW(HWND window, LPWSTR buffer, int size) { return real_desktop::GetWindowTextW(window, buffer, size); }
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId) {
    return real_desktop::OpenProcess(access, inherit, processId);
}
BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR buffer, PDWORD size) {
    return real_desktop::QueryFullProcessImageNameW(process, flags, buffer, size);
}
BOOL CloseHandle(HANDLE handle) { return real_desktop::CloseHandle(handle); }
HICON ExtractAssociatedIconW(HINSTANCE instance, LPWSTR path, WORD* iconIndex) {
    return real_desktop::ExtractAssociatedIconW(instance, path, iconIndex);
}
BOOL DestroyIcon(HICON icon) { return real_desktop::DestroyIcon(icon); }
BOOL IsWindow(HWND window) { return real_desktop::IsWindow(window); }
BOOL IsHungAppWindow(HWND window) { return real_desktop::IsHungAppWindow(window); }
BOOL IsIconic(HWND window) { return real_desktop::IsIconic(window); }
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result) {
    return real_desktop::SendMessageTimeoutW(window, message, wParam, lParam, flags, timeout, result);
}
DWORD GetCurrentProcessId() { return real_desktop::GetCurrentProcessId(); }
BOOL IsChild(HWND parent, HWND window) { return real_desktop::IsChild(parent, window); }
SHORT GetAsyncKeyState(int key) { return real_desktop::GetAsyncKeyState(key); }
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase) { return real_desktop::GetUpdateRect(window, rect, erase); }
SHORT VkKeyScanW(WCHAR ch) { return real_desktop::VkKeyScanW(ch); }
ULONGLONG GetTickCount64() { return real_desktop::GetTickCount64(); }
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) { return real_desktop::QueryPerformanceCounter(count); }
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return real_desktop::MessageBoxW(owner, text, caption, type);
}

// The calls whose moments divide a delivery into its parts, and the checks timed inside them.

BOOL GetGUIThreadInfo(DWORD thread, GUITHREADINFO* info) {
    const double start = Now();
    const BOOL result = real_desktop::GetGUIThreadInfo(thread, info);
    if (!g_moments.empty()) {
        g_moments.back().threadStateMs += Now() - start;
        ++g_moments.back().threadStateCalls;
    }
    return result;
}

void TakeSentMessages() {
    const double start = Now();
    real_desktop::TakeSentMessages();
    if (!g_moments.empty()) {
        g_moments.back().sentMs += Now() - start;
        ++g_moments.back().sentCalls;
    }
}

// The target is first looked at for its visibility before it is brought forward (the last of the
// checks before the foreground call); every look at where keys go asks again.
BOOL IsWindowVisible(HWND window) {
    const BOOL result = real_desktop::IsWindowVisible(window);
    if (window == g_target && !g_moments.empty()) Mark(kShown, /*onlyFirst=*/true);
    return result;
}

BOOL ShowWindowAsync(HWND window, int command) {
    const BOOL result = real_desktop::ShowWindowAsync(window, command);
    if (window == g_target) Mark(kShown);
    return result;
}

// The enabled check follows the first WM_NULL at once.
BOOL IsWindowEnabled(HWND window) {
    if (window == g_target) Mark(kAnswered, /*onlyFirst=*/true);
    return real_desktop::IsWindowEnabled(window);
}

// The first look at the foreground in a delivery is the first poll, right after the wake.
HWND GetForegroundWindow() {
    Mark(kWoken, /*onlyFirst=*/true);
    return real_desktop::GetForegroundWindow();
}

BOOL ShowWindow(HWND window, int command) {
    // The hand-back starts with our own window: the pause after the keys is over.
    if (window != g_target && !g_moments.empty() && g_moments.back().seen[kTaken]) Mark(kPaused, /*onlyFirst=*/true);
    return real_desktop::ShowWindow(window, command);
}

void WaitTakingSentMessages(DWORD ms) {
    if (ms == 50) {
        g_moments.emplace_back();
        Mark(kSettle);
    }
    // After the keys were taken, the one pause left is what remains of the 25 ms (none when the
    // wait outlasted it).
    const bool pause = !g_moments.empty() && g_moments.back().seen[kTaken];
    const double start = Now();
    real_desktop::WaitTakingSentMessages(ms);
    if (ms == 50) Mark(kSettled);
    if (pause) g_moments.back().pauseOver = std::max(0.0, Now() - start - double(ms));
}

BOOL SetForegroundWindow(HWND window) {
    const bool toTarget = window == g_target;
    Mark(toTarget ? kFrontAsked : kHandBack);
    const BOOL result = real_desktop::SetForegroundWindow(window);
    Mark(toTarget ? kFrontCalled : kHandedBack);
    return result;
}

// The first paint request of a delivery goes out once the target is in front with the focus.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    Mark(kFocused, /*onlyFirst=*/true);
    return real_desktop::InvalidateRect(window, rect, erase);
}

// The time since the keys is asked for once the last record was seen read: the rest of the pause
// follows.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    Mark(kTaken, /*onlyFirst=*/true);
    return real_desktop::QueryPerformanceFrequency(frequency);
}

UINT SendInput(UINT count, INPUT* inputs, int size) {
    Mark(kKeysStart, /*onlyFirst=*/true);
    const UINT result = real_desktop::SendInput(count, inputs, size);
    Mark(kKeysEnd);
    return result;
}

} // namespace desktop
