/*
 * Helpers that drive the updater's windows from outside its process: finding its dialogs, asking
 * them things by message with a time limit, pressing the update button, and timing a run.
 * WaitForWindow and ClickAndMeasure poll through PollUntil until what they look for appears or the
 * process has ended. CThreadClock and Seconds supply the CPU and wall times that ClickAndMeasure
 * puts in its CMeasuredRun.
 */
#include "UpdateDriving.h"

#include "WindowProbe.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>

// Returns the first dialog of the process whose kind matches updateDialog and that is not besides.
// If the process ends first, or the time runs out, it returns nullptr.
HWND WaitForWindow(const CUpdaterProcess& process, bool updateDialog, HWND besides,
                   DWORD timeoutMs) {
    HWND found = nullptr;
    PollUntil(
        [&] {
            for (HWND window : DialogWindowsOf(process.Id())) {
                if (IsUpdateDialog(window) == updateDialog && window != besides) {
                    found = window;
                    return true;
                }
            }
            return process.HasEnded();
        },
        timeoutMs);
    return found;
}

// SMTO_ABORTIFHUNG and the 5 s limit keep a hung updater from blocking the test. If the call
// fails, the result stays 0.
intptr_t AskWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
    return intptr_t(result);
}

// Asks control 1003 for its PBM_GETPOS position. A failed ask also reads as 0.
int ProgressPos(HWND dialog) {
    return int(AskWindow(::GetDlgItem(dialog, 1003), PBM_GETPOS));
}

bool IsItemEnabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

// Polls until the box shows a non-empty text. If none appears in time, the result is empty.
std::wstring SettledMessageText(HWND box, DWORD timeoutMs) {
    std::wstring text;
    PollUntil(
        [&] {
            text = MessageTextOf(box);
            return !text.empty();
        },
        timeoutMs);
    return text;
}

// Posted rather than sent, so the caller is not held while the updater handles the click. The
// button's handle goes in lParam, as with a real BN_CLICKED.
void ClickUpdate(HWND dialog) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
}

bool RequestScreenshot(HWND dialog, const CHostRequests& host, DWORD timeoutMs) {
    if (!host.Available()) {
        return false;
    }
    ::RedrawWindow(dialog, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    AskWindow(dialog, WM_NULL); // the repaint is done once the dialog answers
    RECT rect;
    ::GetWindowRect(dialog, &rect);
    // Gives WIDTHxHEIGHT+LEFT+TOP; a rect of (100,50)-(500,350) becomes "400x300+100+50".
    const std::string geometry = std::to_string(rect.right - rect.left) + "x" +
                                 std::to_string(rect.bottom - rect.top) + "+" +
                                 std::to_string(rect.left) + "+" + std::to_string(rect.top);
    return host.Ask("screenshot " + geometry, timeoutMs);
}

double Seconds() {
    LARGE_INTEGER now, frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

CThreadClock::CThreadClock(DWORD threadId)
    : m_thread(::OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId)) {}

CThreadClock::~CThreadClock() {
    if (m_thread) {
        ::CloseHandle(m_thread);
    }
}

// Kernel plus user time of the thread, in the 100 ns units of FILETIME. It is 0 when the thread
// could not be opened or queried.
ULONGLONG CThreadClock::Used() const {
    FILETIME created, exited, kernel, user;
    if (!m_thread || !::GetThreadTimes(m_thread, &created, &exited, &kernel, &user)) {
        return 0;
    }
    const auto ticks = [](FILETIME time) {
        return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return ticks(kernel) + ticks(user);
}

namespace {

// Thread ids of a process (a Toolhelp snapshot; it sends the process no message).
std::vector<DWORD> ThreadsOf(DWORD pid) {
    std::vector<DWORD> threads;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return threads;
    }
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more;
         more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == pid) {
            threads.push_back(entry.th32ThreadID);
        }
    }
    ::CloseHandle(snapshot);
    return threads;
}

} // namespace

// The thread list is taken and the dialog thread's clock is read before the click, so that the new
// thread and the time spent after the click can be told apart.
CMeasuredRun ClickAndMeasure(const CUpdaterProcess& updater, HWND dialog, DWORD timeoutMs) {
    CMeasuredRun run;
    const std::vector<DWORD> before = ThreadsOf(updater.Id());
    CThreadClock clock(::GetWindowThreadProcessId(dialog, nullptr));
    const ULONGLONG cpuBefore = clock.Used();
    const double wallBefore = Seconds();
    ClickUpdate(dialog);

    // The worker is the one thread that was not there before the click.
    HANDLE worker = nullptr;
    PollUntil(
        [&] {
            for (DWORD id : ThreadsOf(updater.Id())) {
                if (std::find(before.begin(), before.end(), id) == before.end()) {
                    // The first thread not in the earlier list is taken as the worker. SYNCHRONIZE
                    // is enough to wait for it; if OpenThread fails, worker stays null even though
                    // polling stops.
                    worker = ::OpenThread(SYNCHRONIZE, FALSE, id);
                    return true;
                }
            }
            // A short run may be over, its message shown, before the first look.
            return WaitForWindow(updater, false, dialog, 0) != nullptr || updater.HasEnded();
        },
        timeoutMs);
    run.workerSeen = worker != nullptr;
    if (worker) {
        // workerEnded is true only if the worker ended within timeoutMs.
        run.workerEnded = ::WaitForSingleObject(worker, timeoutMs) == WAIT_OBJECT_0;
        ::CloseHandle(worker);
    }
    run.wallSeconds = Seconds() - wallBefore;
    // FILETIME ticks to seconds: 25,000,000 ticks of dialog-thread CPU become 2.5 s.
    run.dialogCpuSeconds = double(clock.Used() - cpuBefore) / 1e7;
    return run;
}
