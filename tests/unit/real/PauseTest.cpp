// The sender's pause on the real desktop: a wait on the queue that answers what other threads send
// to our windows while it lasts, and leaves input, paints and posted messages for later; with its
// timer, and with none, as when the system refuses one.
#include "Desktop.h"
#include "Pause.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

constexpr UINT kAsked = WM_APP + 1;   // sent by another thread: must be answered inside the pause
constexpr UINT kPosted = WM_APP + 2;  // posted before the pause: must still be queued after it

std::atomic<bool> g_inPause{false};
std::atomic<int> g_askedInPause{0};
std::atomic<int> g_askedOutside{0};
std::atomic<int> g_postedHandled{0};

LRESULT CALLBACK PauseWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAsked) {
        (g_inPause ? g_askedInPause : g_askedOutside)++;
        return 7;
    }
    if (message == kPosted) g_postedHandled++;
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PauseWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZedtapPauseTest";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"pause", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

struct PauseWay {
    const char* name;
    void (*pause)(DWORD milliseconds);
};

void TimerRefused(DWORD milliseconds) { desktop::WaitTakingSentMessagesWith(nullptr, milliseconds); }

class RealPause : public ::testing::TestWithParam<PauseWay> {
protected:
    void Pause(DWORD milliseconds) { GetParam().pause(milliseconds); }
};

TEST_P(RealPause, AnswersSentMessagesWhileItLastsAndLeavesPostedOnesQueued) {
    g_askedInPause = g_askedOutside = g_postedHandled = 0;
    HWND window = MakeWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(PostMessageW(window, kPosted, 0, 0));
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> returned{false};
    // Sent as soon as the pause began: the sender blocks until our thread takes it.
    std::thread asker([&] {
        while (!g_inPause) std::this_thread::yield();
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, kAsked, 0, 0, SMTO_BLOCK, 20000, &result)) answer = LRESULT(result);
        returned = true;
    });
    // Pauses of 50 ms, as many as the other thread needs to be scheduled on a busy machine: the
    // message must be answered inside one of them, not by anything after.
    g_inPause = true;
    for (int i = 0; i < 200 && !returned; ++i) Pause(50);
    g_inPause = false;
    asker.join();
    EXPECT_EQ(answer.load(), 7);
    EXPECT_EQ(g_askedInPause.load(), 1);
    EXPECT_EQ(g_askedOutside.load(), 0);
    EXPECT_EQ(g_postedHandled.load(), 0) << "a posted message was dispatched by the pause";
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, window, kPosted, kPosted, PM_REMOVE)) << "the posted message left the queue";
    DestroyWindow(window);
}

// A pause lasts as long as asked, however often it is woken: here by a message sent every
// millisecond or so from another thread for the whole of a 200 ms pause. They are answered as they
// come, not once at its end: the other thread gets more than one answer inside it.
TEST_P(RealPause, EndsAtItsTimeWhileSentMessagesKeepComing) {
    HWND window = MakeWindow();
    ASSERT_TRUE(window);
    std::atomic<bool> stop{false};
    std::thread asker([&] {
        DWORD_PTR result = 0;
        while (!stop) {
            SendMessageTimeoutW(window, kAsked, 0, 0, SMTO_BLOCK, 1000, &result);
            Sleep(1);
        }
    });
    g_inPause = true;
    const int before = g_askedInPause;
    const ULONGLONG start = GetTickCount64();
    Pause(200);
    const ULONGLONG took = GetTickCount64() - start;
    g_inPause = false;
    stop = true;
    // Answer what is still on its way, so that the other thread's last ask returns.
    for (int i = 0; i < 20; ++i) Pause(10);
    asker.join();
    // The tick count moves in steps of up to 15.6 ms.
    EXPECT_GE(took, 184u) << "woken, the pause ended early";
    // Not an upper bound on time: a loaded machine may hold the thread; only that it did end.
    EXPECT_GE(g_askedInPause - before, 2) << "what was sent waited for the pause's end";
    DestroyWindow(window);
}

// The pause after the keys takes off what passed on the fine clock, so a pause must not end early
// by that clock either, the shortest ones included.
TEST_P(RealPause, IsNeverShorterThanAskedOnTheFineClock) {
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    for (DWORD ms : {1u, 2u, 3u, 25u, 50u}) {
        for (int i = 0; i < 5; ++i) {
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            Pause(ms);
            QueryPerformanceCounter(&end);
            EXPECT_GE((end.QuadPart - start.QuadPart) * 1000, LONGLONG(ms) * frequency.QuadPart) << ms << " ms";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, RealPause,
                         ::testing::Values(PauseWay{"WithItsTimer", desktop::WaitTakingSentMessages},
                                           PauseWay{"TimerRefused", TimerRefused}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
