// The scripted platform with a message queue per thread, for the update run: a call on
// one of the dialog's windows from another thread (the worker's SetDlgItemText and
// PBM_SETPOS) is a message sent to the dialog's thread. It waits until that thread
// dispatches it, and fails after a bounded time when the thread never does. That is
// stricter than Win32's latest-value slots (Platform.h), which may skip values: here every
// change arrives, in order, so the tests can read the whole sequence.
//
// Each thread has its own queue: tasks posted with PostToDialogThread run only on the
// dialog's thread, when it pumps. The wait for the worker (WaitForMessageOrThreadEnd)
// really sleeps until a sent or posted message or the worker's end.
//
// Also records, in order, every control change as the dialog's thread performs it and
// every message box ("text:<id>:<text>", "pos:<n>", "message:<text>"), and paints.
#pragma once

#include "support/ScriptedPlatform.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDispatchingPlatform : public CScriptedPlatform {
public:
    // --- what the test sets up -------------------------------------------------------------
    // Runs `task` on the dialog's thread the next time it looks for messages.
    void PostToDialogThread(std::function<void()> task);
    // Holds the worker's first call on a window until the dialog's thread sleeps in
    // WaitForMessageOrThreadEnd: a dialog that polls instead of sleeping never lets the
    // worker go on, and the run fails with kDialogNeverWaited.
    bool holdWorkerUntilDialogWaits = false;
    // Called on the dialog's thread after a control's text changed (control id, text).
    std::function<void(int, const std::wstring&)> onText;
    // BeginThread fails, as _beginthreadex does when no thread can be made.
    bool failBeginThread = false;
    // How long a sent message may wait for the dialog's thread.
    std::chrono::milliseconds sendTimeout{20000};
    // Painting: what the window reports while the test calls Paint().
    bool iconic = false;
    WindowRect clientRect{0, 0, 100, 60};
    int iconMetric = 32;

    static constexpr const char* kDialogNeverWaited = "the dialog thread never slept";
    static constexpr const char* kDialogNeverDispatched = "the dialog thread did not dispatch";

    // --- what the test does and reads --------------------------------------------------------
    // Delivers WM_PAINT / WM_QUERYDRAGICON to the running dialog, on the calling thread.
    bool Paint();
    IconHandle QueryDragIcon();
    std::vector<std::string> Log();
    // Times the dialog's thread went to sleep waiting for the worker.
    int DialogWaits();

    // --- the platform ------------------------------------------------------------------------
    intptr_t RunModalDialog(IDialogEvents& events, unsigned templateId,
                            WindowHandle owner) override;
    void EnableWindow(WindowHandle window, bool enable) override;
    void SetWindowTextOf(WindowHandle window, const std::wstring& text) override;
    intptr_t SendWindowMessage(WindowHandle window, unsigned message, uintptr_t wParam,
                               intptr_t lParam) override;
    int ShowMessageBox(WindowHandle owner, const std::wstring& text, const std::wstring& caption,
                       unsigned type) override;
    bool HasPendingMessage() override;
    bool PumpOneMessage() override;
    ThreadHandle BeginThread(unsigned (*proc)(void*), void* arg, unsigned* threadId) override;
    bool IsThreadEnded(ThreadHandle thread) override;
    void WaitForMessageOrThreadEnd(ThreadHandle thread) override;
    void CloseThread(ThreadHandle thread) override;
    bool IsWindowIconic(WindowHandle window) override;
    WindowRect GetClientRectOf(WindowHandle window) override;
    int GetSystemMetric(int index) override;
    PaintHandle BeginWindowPaint(WindowHandle window) override;
    void EndWindowPaint(WindowHandle window, PaintHandle paint) override;
    DeviceContextHandle GetPaintDeviceContext(PaintHandle paint) override;
    void DrawIconAt(DeviceContextHandle dc, int x, int y, IconHandle icon) override;

    struct ThreadState;

private:
    bool OnDialogThread();
    // Runs `call` on the dialog's thread: at once when that is this thread, else sent.
    void Dispatch(const std::function<void()>& call);
    void ProcessSentMessages();
    void Append(std::string entry);

    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::thread::id m_dialogThread;
    IDialogEvents* m_events = nullptr;
    std::deque<std::function<void()>> m_sent;
    std::deque<std::function<void()>> m_posted;
    std::map<ThreadHandle, std::shared_ptr<ThreadState>> m_threads;
    bool m_dialogWaiting = false;
    bool m_workerReleased = false;
    int m_dialogWaits = 0;
    std::vector<std::string> m_log;
};
