#include "Desktop.h"
#include "Pause.h"
#include <shellapi.h>

namespace desktop {

BOOL EnumWindows(WNDENUMPROC proc, LPARAM context) { return ::EnumWindows(proc, context); }

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    return ::GetWindowThreadProcessId(window, processId);
}

// GetWindowLongW in the 32-bit build: the headers name it so there.
LONG_PTR GetWindowOwnerLong(HWND window, int index) { return ::GetWindowLongPtrW(window, index); }

int GetWindowTextW(HWND window, LPWSTR buffer, int size) { return ::GetWindowTextW(window, buffer, size); }

HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId) {
    return ::OpenProcess(access, inherit, processId);
}

BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR buffer, PDWORD size) {
    return ::QueryFullProcessImageNameW(process, flags, buffer, size);
}

BOOL CloseHandle(HANDLE handle) { return ::CloseHandle(handle); }

HICON ExtractAssociatedIconW(HINSTANCE instance, LPWSTR path, WORD* iconIndex) {
    return ::ExtractAssociatedIconW(instance, path, iconIndex);
}

BOOL DestroyIcon(HICON icon) { return ::DestroyIcon(icon); }

BOOL IsWindow(HWND window) { return ::IsWindow(window); }
BOOL IsHungAppWindow(HWND window) { return ::IsHungAppWindow(window); }
BOOL IsIconic(HWND window) { return ::IsIconic(window); }
BOOL IsWindowEnabled(HWND window) { return ::IsWindowEnabled(window); }
BOOL IsWindowVisible(HWND window) { return ::IsWindowVisible(window); }
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result) {
    return ::SendMessageTimeoutW(window, message, wParam, lParam, flags, timeout, result);
}
DWORD GetCurrentProcessId() { return ::GetCurrentProcessId(); }
BOOL IsChild(HWND parent, HWND window) { return ::IsChild(parent, window); }
BOOL ShowWindow(HWND window, int command) { return ::ShowWindow(window, command); }
BOOL ShowWindowAsync(HWND window, int command) { return ::ShowWindowAsync(window, command); }
BOOL SetForegroundWindow(HWND window) { return ::SetForegroundWindow(window); }
HWND GetForegroundWindow() { return ::GetForegroundWindow(); }
BOOL GetGUIThreadInfo(DWORD threadId, GUITHREADINFO* info) { return ::GetGUIThreadInfo(threadId, info); }
SHORT GetAsyncKeyState(int key) { return ::GetAsyncKeyState(key); }
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) { return ::InvalidateRect(window, rect, erase); }
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase) { return ::GetUpdateRect(window, rect, erase); }
SHORT VkKeyScanW(WCHAR ch) { return ::VkKeyScanW(ch); }
UINT SendInput(UINT count, INPUT* inputs, int size) { return ::SendInput(count, inputs, size); }
void TakeSentMessages() {
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}
void WaitTakingSentMessages(DWORD milliseconds) {
    // A timer, so that the pause ends at its time however often sent messages wake the wait (the
    // wait's own timeout, counted again on the fine clock after each wake, made the send
    // benchmark's 50 ms pause last 58 ms under Wine). It lives as long as the program: the pauses
    // are many, and one thread makes them.
    static const HANDLE timer = ::CreateWaitableTimerW(nullptr, TRUE, nullptr);
    WaitTakingSentMessagesWith(timer, milliseconds);
}
void WaitTakingSentMessagesWith(HANDLE timer, DWORD milliseconds) {
    LARGE_INTEGER due;
    due.QuadPart = -LONGLONG(milliseconds) * 10000;  // relative, in 100 ns
    if (timer && ::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        // MWMO_INPUTAVAILABLE: a message sent before the wait began wakes it too.
        while (::MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE) ==
               WAIT_OBJECT_0 + 1)
            TakeSentMessages();
        return;
    }
    // No timer: the wait's own timeout, counted again on the fine clock after each wake. Longer
    // by a little when sent messages keep coming, but still a wait on the queue: a plain Sleep
    // would leave what is sent to us unanswered for the whole pause.
    LARGE_INTEGER frequency, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    const LONGLONG end = now.QuadPart + (LONGLONG(milliseconds) * frequency.QuadPart + 999) / 1000;
    for (; now.QuadPart < end; ::QueryPerformanceCounter(&now)) {
        const DWORD left = DWORD(((end - now.QuadPart) * 1000 + frequency.QuadPart - 1) / frequency.QuadPart);
        if (::MsgWaitForMultipleObjectsEx(0, nullptr, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0)
            TakeSentMessages();
    }
}
ULONGLONG GetTickCount64() { return ::GetTickCount64(); }
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) { return ::QueryPerformanceCounter(count); }
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) { return ::QueryPerformanceFrequency(frequency); }
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return ::MessageBoxW(owner, text, caption, type);
}

} // namespace desktop
