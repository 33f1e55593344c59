// Driving a running updater from outside: its windows, the 更新 click, and the processor
// time its dialog thread spends while the worker copies.
#pragma once

#include "HostRequests.h"
#include "UpdaterProcess.h"

#include <windows.h>

#include <string>
#include <vector>

// The first visible dialog of `process` that is (or, with `updateDialog` false, is not)
// the update dialog and is not `besides`; null once the process ends or time is up.
HWND WaitForWindow(const CUpdaterProcess& process, bool updateDialog, HWND besides,
                   DWORD timeoutMs);
// SendMessage that gives up on a hung window.
intptr_t AskWindow(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
int ProgressPos(HWND dialog);
bool IsItemEnabled(HWND dialog, int id);
// The text of a message box that has just appeared. A thread that pumped no messages for
// five seconds (a long recovery before its message) counts as hung to Wine until its
// message loop runs, and a hung window's text cannot be asked for: ask again until then.
std::wstring SettledMessageText(HWND box, DWORD timeoutMs);
// 更新 as a click: posted, since the click handler runs the whole update before it returns.
void ClickUpdate(HWND dialog);

// Asks the calling script for a screenshot of `dialog`, freshly painted.
bool RequestScreenshot(HWND dialog, const CHostRequests& host, DWORD timeoutMs);

double Seconds();

// Processor time of one thread of another process, in 100 ns units.
class CThreadClock {
public:
    explicit CThreadClock(DWORD threadId);
    ~CThreadClock();
    CThreadClock(const CThreadClock&) = delete;
    CThreadClock& operator=(const CThreadClock&) = delete;

    bool Valid() const { return m_thread != nullptr; }
    ULONGLONG Used() const;

private:
    HANDLE m_thread;
};

// One click on 更新, timed from the click to the worker's end (before the completion
// message), with the dialog thread's processor time over the same span. A run that is
// over before the worker is seen has no figures (workerSeen false).
struct CMeasuredRun {
    bool workerSeen = false;
    bool workerEnded = false;
    double wallSeconds = 0;
    double dialogCpuSeconds = 0;
};
CMeasuredRun ClickAndMeasure(const CUpdaterProcess& updater, HWND dialog, DWORD timeoutMs);
