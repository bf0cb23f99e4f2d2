#pragma once
// Helpers for tests on the real main window under Wine: a TForm1 of their own, the message loop,
// and a watcher that answers the error report from another thread.
#include "uMain.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace realform {

// Runs the loop until `done` holds or the time is up; whether it held.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        vcl::Application->ProcessMessages();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

inline RECT Bounds(const vcl::TWinControl* control) { return control->BoundsRect(); }

inline std::wstring ClassOf(HWND window) {
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    return name;
}

// A TForm1 that runs no survey: the tests put their own rows into the list.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::Application->Initialize();
        form_ = new TForm1(nullptr);
        Form1 = form_;
    }
    void TearDown() override {
        delete form_;
        Form1 = nullptr;
        vcl::Application->ProcessMessages();
    }

    // Shows the form and waits until it is this thread's active window.
    void ShowActive() {
        ShowWindow(form_->Handle(), SW_SHOW);
        SetForegroundWindow(form_->Handle());
        ASSERT_TRUE(PumpUntil([this] { return GetActiveWindow() == form_->Handle(); }))
            << "the form did not become active";
    }

    vcl::TListItem* AddRow(const std::wstring& caption) {
        vcl::TListItem* row = form_->ListView1->Items->Add();
        row->SetCaption(caption);
        row->SubItems->Add(L"title of " + caption);
        row->SubItems->Add(L"1");
        row->SubItems->Add(L"2");
        return row;
    }

    TForm1* form_ = nullptr;
};

// Watches the GUI thread for message boxes (class #32770) from a thread of its own, notes each
// one's caption and text and answers it with OK.
class BoxWatcher {
public:
    struct Box {
        std::wstring caption, text;
        bool hasErrorIcon = false;
    };

    explicit BoxWatcher(DWORD guiThread = GetCurrentThreadId()) : thread_([this, guiThread] { Watch(guiThread); }) {}
    ~BoxWatcher() {
        stop_ = true;
        thread_.join();
    }
    std::vector<Box> Boxes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return boxes_;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return boxes_.size();
    }

private:
    static BOOL CALLBACK FindBox(HWND window, LPARAM context) {
        if (ClassOf(window) == L"#32770" && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(context) = window;
            return FALSE;
        }
        return TRUE;
    }
    static BOOL CALLBACK ReadChild(HWND child, LPARAM context) {
        auto* box = reinterpret_cast<Box*>(context);
        if (ClassOf(child) != L"Static") return TRUE;
        if (SendMessageW(child, STM_GETICON, 0, 0)) box->hasErrorIcon = true;
        wchar_t text[512]{};
        GetWindowTextW(child, text, 512);
        if (*text) box->text = text;
        return TRUE;
    }
    void Watch(DWORD guiThread) {
        std::vector<HWND> answered;
        while (!stop_) {
            HWND box = nullptr;
            EnumThreadWindows(guiThread, FindBox, reinterpret_cast<LPARAM>(&box));
            if (box && std::find(answered.begin(), answered.end(), box) == answered.end()) {
                Box seen;
                wchar_t caption[256]{};
                GetWindowTextW(box, caption, 256);
                seen.caption = caption;
                EnumChildWindows(box, ReadChild, reinterpret_cast<LPARAM>(&seen));
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    boxes_.push_back(seen);
                }
                answered.push_back(box);
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(10);
        }
    }

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Box> boxes_;
    std::thread thread_;
};

} // namespace realform
