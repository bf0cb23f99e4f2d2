#pragma once
// The operating-system calls that the window survey and the Ctrl-Z sender make, and nothing else.
// The program links Win32Desktop.cpp; the unit tests link a scripted desktop that plays a table
// of windows and processes and records each call, and the send benchmark one that times the real
// calls (bench/SendDesktop.cpp). A link-time seam: no virtual calls at run time.
#include "Win32.h"

namespace desktop {

BOOL EnumWindows(WNDENUMPROC proc, LPARAM context);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
// The owner query: GetWindowLongPtrW(GWLP_HWNDPARENT), which is GetWindowLongW in the 32-bit build
// (see BuildWidth.h).
LONG_PTR GetWindowOwnerLong(HWND window, int index);
int GetWindowTextW(HWND window, LPWSTR buffer, int size);
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR buffer, PDWORD size);
BOOL CloseHandle(HANDLE handle);
HICON ExtractAssociatedIconW(HINSTANCE instance, LPWSTR path, WORD* iconIndex);
BOOL DestroyIcon(HICON icon);

BOOL IsWindow(HWND window);
BOOL IsHungAppWindow(HWND window);
BOOL IsIconic(HWND window);
BOOL IsWindowEnabled(HWND window);
BOOL IsWindowVisible(HWND window);
// Whether a window's thread still answers: WM_NULL, sent with a limit.
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result);
DWORD GetCurrentProcessId();
BOOL IsChild(HWND parent, HWND window);
BOOL ShowWindow(HWND window, int command);
// Asks another thread's window to be shown without waiting for that thread.
BOOL ShowWindowAsync(HWND window, int command);
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
// Which window of a thread is active and which has the focus: the one the keys are routed to.
BOOL GetGUIThreadInfo(DWORD threadId, GUITHREADINFO* info);
SHORT GetAsyncKeyState(int key);
// A window's thread takes paint requests only once it has taken the input in its queue, so a
// small invalidation that has been painted shows that the keys were taken.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
SHORT VkKeyScanW(WCHAR ch);
UINT SendInput(UINT count, INPUT* inputs, int size);
// A pause that is a wait on this thread's queue: the messages other threads send to its windows
// are handled as they come, and nothing else (no input, no paint, no posted message). A thread
// waiting so is not hung to the system, whose measure is 5 s without a look at the queue
// (IsHungAppWindow), and a run lasts longer.
void WaitTakingSentMessages(DWORD milliseconds);
// One look at the queue for sent messages only, handling what is there: Wine's server stamps a
// thread's queue as looked at on such a look, and not for the wait above.
void TakeSentMessages();
// The clock that bounds the sender's waits; a 1 ms wait can last a whole 15.6 ms timer tick.
ULONGLONG GetTickCount64();
// The fine clock that measures how much of the pause after the keys has passed: the tick count
// moves in steps as long as a timer tick on Windows.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The report of a run that fell short.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

} // namespace desktop
