// Windows, dialogs, message boxes and the message queue on Win32.
#include <windows.h>

#include "platform/NativePlatform.h"
#include "platform/win32/ControlChanges.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace {

HWND ToHwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

bool IsDialogWindow(HWND window) {
    wchar_t className[16] = {};
    return ::GetClassNameW(window, className, 16) > 0 && wcscmp(className, L"#32770") == 0;
}

// One running modal dialog: whom to tell, and the first failure its handlers threw.
// Exceptions must not unwind through the system's dialog manager, so they wait here
// until DialogBoxParamW has returned.
struct ModalRun {
    IDialogEvents* events;
    std::exception_ptr failure;
};

// --- control changes from another thread
//
// A thread that is not the dialog's (the update's worker) changes a control without
// waiting for the dialog's thread: the change joins a batch for the dialog's procedure. A
// sent message would hold the worker at every change until the dialog's thread had woken
// up and painted, which on a busy or virtual machine costs more than the copying itself.
//
// The dialog's thread applies the changes at the tick of its repaint timer, every
// kRepaintMs: of several changes to one control only the last, and only when it changes
// what the control shows. Each control is thus drawn at most once a tick: a 2 MiB chunk
// takes a few milliseconds to copy, far less than the eye needs, and drawing after every
// one would cost the dialog's thread more than a small share of the run (under Wine each
// drawing is dozens of server round trips).
//
// The first change after a quiet spell posts a message that starts the timer; while the
// timer runs, the worker posts again only when a batch reaches kPostAt, so that the
// dialog's thread takes it in, and it waits only when a batch has grown to kMaxBatch.
// When the worker's thread ends, what it left is posted as final
// (PostPendingControlChanges) and applied at once, so the dialog shows the final state
// before it goes on.
constexpr UINT kDeferredChanges = WM_APP + 0x100;
constexpr WPARAM kFinalChanges = 1;
constexpr size_t kMaxBatch = 256;
constexpr size_t kPostAt = 64;
constexpr UINT_PTR kRepaintTimer = 0x5652;
constexpr UINT kRepaintMs = 50;

struct DeferredChange {
    HWND control;
    UINT message; // WM_SETTEXT carries `text`, others `wParam` and `lParam`
    WPARAM wParam;
    LPARAM lParam;
    std::wstring text;
};

// The batch waiting for the dialog's thread, and whether its message is posted.
std::mutex g_batchLock;
std::vector<DeferredChange> g_batch;
HWND g_batchDialog = nullptr;
bool g_batchPosted = false;
bool g_collecting = false;
HANDLE g_batchTaken = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);

INT_PTR CALLBACK ModalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog of ours that owns `control` when another thread owns it, so that the
// control's changes can be deferred to that dialog; null otherwise.
HWND DeferringDialogOf(HWND control) {
    if (!control || ::GetWindowThreadProcessId(control, nullptr) == ::GetCurrentThreadId()) {
        return nullptr;
    }
    HWND dialog = ::GetAncestor(control, GA_ROOT);
    const bool ours =
        dialog && IsDialogWindow(dialog) &&
        ::GetWindowLongPtrW(dialog, DWLP_DLGPROC) == reinterpret_cast<LONG_PTR>(ModalDialogProc);
    return ours ? dialog : nullptr;
}

void Apply(const DeferredChange& change) {
    if (change.message == WM_SETTEXT) {
        ::SetWindowTextW(change.control, change.text.c_str());
    } else {
        ::SendMessageW(change.control, change.message, change.wParam, change.lParam);
    }
}

// Whether the control already shows what the change would set (the dialog's thread
// only: both questions are answered in this process).
bool ChangesNothing(const DeferredChange& change) {
    if (change.message == WM_SETTEXT) {
        const int length = ::GetWindowTextLengthW(change.control);
        if (length != static_cast<int>(change.text.size())) {
            return false;
        }
        std::wstring current(static_cast<size_t>(length) + 1, L'\0');
        current.resize(
            static_cast<size_t>(::GetWindowTextW(change.control, current.data(), length + 1)));
        return current == change.text;
    }
    return change.message == PBM_SETPOS &&
           ::SendMessageW(change.control, PBM_GETPOS, 0, 0) == static_cast<LRESULT>(change.wParam);
}

// The dialog's thread's own state: the changes taken in and not yet applied, of each
// control and kind only the latest, in the order they were made; and whether the repaint
// timer runs.
std::vector<DeferredChange> g_pending;
bool g_timerRunning = false;

void TakeIn(std::vector<DeferredChange> changes) {
    for (DeferredChange& change : changes) {
        std::erase_if(g_pending, [&](const DeferredChange& earlier) {
            return earlier.control == change.control && earlier.message == change.message;
        });
        g_pending.push_back(std::move(change));
    }
}

void ApplyPending() {
    std::vector<DeferredChange> changes;
    changes.swap(g_pending);
    for (const DeferredChange& change : changes) {
        if (::IsWindow(change.control) && !ChangesNothing(change)) {
            Apply(change);
        }
    }
}

// Takes the waiting batch. While the repaint timer runs, it collects the next batch at
// its tick (g_collecting): the worker then posts only when a batch grows large. A tick
// that finds nothing lets the timer stop.
std::vector<DeferredChange> TakeBatch(bool atTick) {
    std::lock_guard<std::mutex> guard(g_batchLock);
    std::vector<DeferredChange> changes;
    changes.swap(g_batch);
    g_batchPosted = false;
    g_collecting = g_timerRunning && !(atTick && changes.empty());
    return changes;
}

void StopRepaintTimer(HWND dialog) {
    if (g_timerRunning) {
        ::KillTimer(dialog, kRepaintTimer);
        g_timerRunning = false;
    }
    std::lock_guard<std::mutex> guard(g_batchLock);
    g_collecting = false;
}

// On the dialog's thread, for the batch's message or the repaint timer's tick. Without
// a timer (it could not be set) every batch is applied as it comes.
void TakeBatchIn(HWND dialog, bool atTick, bool final) {
    if (!atTick && !g_timerRunning) {
        g_timerRunning = ::SetTimer(dialog, kRepaintTimer, kRepaintMs, nullptr) != 0;
    }
    std::vector<DeferredChange> changes = TakeBatch(atTick);
    ::SetEvent(g_batchTaken);
    const bool quiet = changes.empty();
    TakeIn(std::move(changes));
    if (atTick || final || !g_timerRunning) {
        ApplyPending();
    }
    if (atTick && quiet) {
        StopRepaintTimer(dialog);
    }
}

// On the other thread: adds the change to the batch. The batch's message is posted when
// nothing will take the batch otherwise (no message posted, no timer collecting) or when
// it has grown to kPostAt. When the message cannot be posted, the batch is applied from
// here, each change sent to the dialog's thread.
void Defer(HWND dialog, DeferredChange change) {
    for (;;) {
        std::unique_lock<std::mutex> lock(g_batchLock);
        if (g_batch.size() < kMaxBatch) {
            g_batch.push_back(std::move(change));
            g_batchDialog = dialog;
            if (g_batchPosted || (g_collecting && g_batch.size() < kPostAt)) {
                return;
            }
            if (::PostMessageW(dialog, kDeferredChanges, 0, 0)) {
                g_batchPosted = true;
                return;
            }
            std::vector<DeferredChange> changes;
            changes.swap(g_batch);
            lock.unlock();
            for (const DeferredChange& waiting : changes) {
                Apply(waiting);
            }
            return;
        }
        lock.unlock();
        // The timeout only guards against a wake-up missed between the test and the wait.
        ::WaitForSingleObject(g_batchTaken, 50);
    }
}

} // namespace

void PostPendingControlChanges() {
    std::lock_guard<std::mutex> guard(g_batchLock);
    if (g_batchDialog && ::PostMessageW(g_batchDialog, kDeferredChanges, kFinalChanges, 0)) {
        g_batchPosted = true;
    }
}

namespace {

INT_PTR CALLBACK ModalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kDeferredChanges || (message == WM_TIMER && wParam == kRepaintTimer)) {
        TakeBatchIn(dialog, message == WM_TIMER,
                    message == kDeferredChanges && wParam == kFinalChanges);
        return TRUE;
    }
    if (message == WM_NCDESTROY) {
        StopRepaintTimer(dialog);
        g_pending.clear();
    }
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
    }
    auto* run = reinterpret_cast<ModalRun*>(::GetWindowLongPtrW(dialog, GWLP_USERDATA));
    if (!run) {
        return FALSE;
    }
    try {
        switch (message) {
        case WM_INITDIALOG:
            return run->events->OnDialogCreated(reinterpret_cast<WindowHandle>(dialog)) ? TRUE
                                                                                        : FALSE;
        case WM_COMMAND:
            if (!run->failure) {
                run->events->OnDialogCommand(LOWORD(wParam));
            }
            return TRUE;
        case WM_PAINT:
            return run->events->OnDialogPaint() ? TRUE : FALSE;
        case WM_QUERYDRAGICON:
            // One of the messages whose result a dialog procedure returns directly.
            return reinterpret_cast<INT_PTR>(run->events->OnDialogQueryDragIcon());
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
            run->events->OnDialogDestroyed();
            return FALSE;
        default:
            return FALSE;
        }
    } catch (...) {
        if (!run->failure) {
            run->failure = std::current_exception();
        }
        ::EndDialog(dialog, -1);
        return TRUE;
    }
}

} // namespace

int CNativePlatform::ShowMessageBox(WindowHandle owner, const std::wstring& text,
                                    const std::wstring& caption, unsigned type) {
    return ::MessageBoxW(ToHwnd(owner), text.c_str(), caption.c_str(), type);
}

intptr_t CNativePlatform::RunModalDialog(IDialogEvents& events, unsigned templateId,
                                         WindowHandle owner) {
    ModalRun run{&events, nullptr};
    const INT_PTR result =
        ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), ToHwnd(owner),
                          ModalDialogProc, reinterpret_cast<LPARAM>(&run));
    if (run.failure) {
        std::rethrow_exception(run.failure);
    }
    return result;
}

void CNativePlatform::EndModalDialog(WindowHandle dialog, intptr_t result) {
    ::EndDialog(ToHwnd(dialog), result);
}

WindowHandle CNativePlatform::GetDialogItem(WindowHandle dialog, int id) {
    return reinterpret_cast<WindowHandle>(::GetDlgItem(ToHwnd(dialog), id));
}

void CNativePlatform::EnableWindow(WindowHandle window, bool enable) {
    ::EnableWindow(ToHwnd(window), enable ? TRUE : FALSE);
}

bool CNativePlatform::IsWindowEnabled(WindowHandle window) {
    return ::IsWindowEnabled(ToHwnd(window)) != FALSE;
}

void CNativePlatform::SetWindowTextOf(WindowHandle window, const std::wstring& text) {
    HWND control = ToHwnd(window);
    if (HWND dialog = DeferringDialogOf(control)) {
        Defer(dialog, DeferredChange{control, WM_SETTEXT, 0, 0, text});
        return;
    }
    ::SetWindowTextW(control, text.c_str());
}

std::wstring CNativePlatform::GetWindowTextOf(WindowHandle window) {
    const int length = ::GetWindowTextLengthW(ToHwnd(window));
    if (length <= 0) {
        return std::wstring();
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(ToHwnd(window), text.data(), length + 1)));
    return text;
}

intptr_t CNativePlatform::SendWindowMessage(WindowHandle window, unsigned message, uintptr_t wParam,
                                            intptr_t lParam) {
    HWND control = ToHwnd(window);
    // The bar's position from the worker: its result (the old position) goes unused.
    HWND dialog = message == PBM_SETPOS ? DeferringDialogOf(control) : nullptr;
    if (dialog) {
        Defer(dialog, DeferredChange{control, message, wParam, lParam, std::wstring()});
        return 0;
    }
    return ::SendMessageW(control, message, wParam, lParam);
}

bool CNativePlatform::HasPendingMessage() {
    MSG message;
    return ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

bool CNativePlatform::PumpOneMessage() {
    MSG message;
    if (::GetMessageW(&message, nullptr, 0, 0) <= 0) {
        return false;
    }
    // A dialog gets its keyboard handling (Tab, Enter, Esc) before the message is
    // dispatched, as the framework's pre-translation gives it.
    if (message.hwnd) {
        HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
        if (root && IsDialogWindow(root) && ::IsDialogMessageW(root, &message)) {
            return true;
        }
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    return true;
}
