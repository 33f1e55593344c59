// Windows, dialogs, message boxes and the message queue on Win32.
#include <windows.h>

#include "platform/NativePlatform.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

HWND ToHwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

bool IsDialogWindow(HWND window) {
    wchar_t className[16] = {};
    return ::GetClassNameW(window, className, 16) > 0 && wcscmp(className, L"#32770") == 0;
}

// --- control changes from another thread
//
// A thread that is not the dialog's (the update's worker) changes a control without
// waiting for the dialog's thread: it overwrites the control's latest-value slot. A sent
// message would hold the worker at every change until the dialog's thread had woken up
// and painted, which on a busy or virtual machine costs more than the copying itself.
//
// The dialog's thread applies the slots at the tick of its repaint timer, every
// kRepaintMs, and only where they change what the control shows, so each control is
// drawn at most once a tick: a 2 MiB chunk takes a few milliseconds to copy, far less
// than the eye needs, and under Wine each drawing is dozens of server round trips.
//
// The worker posts kControlChanges only when no change is pending, so at most one
// message per tick; the message starts the timer, and a tick that finds nothing stops
// it. ApplyControlChanges applies the slots at once (the dialog calls it when the worker
// has ended, so the final values show before anything else happens).
constexpr UINT kControlChanges = WM_APP + 0x100;
constexpr UINT_PTR kRepaintTimer = 0x5652;
constexpr UINT kRepaintMs = 50;

// The latest value of one kind for one control: its text (WM_SETTEXT) or its bar
// position (PBM_SETPOS).
struct ControlSlot {
    HWND control;
    UINT message;
    WPARAM position;
    std::wstring text;
    bool changed;
};

class CControlSlots {
public:
    // From the other thread. True when the dialog's thread must be told (nothing pending).
    bool Put(HWND control, UINT message, WPARAM position, const std::wstring& text) {
        std::lock_guard<std::mutex> guard(m_lock);
        auto slot = std::find_if(m_slots.begin(), m_slots.end(), [&](const ControlSlot& s) {
            return s.control == control && s.message == message;
        });
        if (slot == m_slots.end()) {
            m_slots.push_back(ControlSlot{control, message, position, text, true});
        } else {
            slot->position = position;
            slot->text = text;
            slot->changed = true;
        }
        return !std::exchange(m_pending, true);
    }
    // The post that Put asked for did not go out: the next change asks again.
    void Unpend() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pending = false;
    }
    // On the dialog's thread: the values changed since the last call.
    std::vector<ControlSlot> Take() {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<ControlSlot> changed;
        for (ControlSlot& slot : m_slots) {
            if (slot.changed) {
                changed.push_back(slot);
                slot.changed = false;
            }
        }
        m_pending = false;
        return changed;
    }

private:
    std::mutex m_lock;
    std::vector<ControlSlot> m_slots;
    bool m_pending = false;
};

// One running modal dialog: whom to tell, the first failure its handlers threw, and the
// slots other threads leave their control changes in. Exceptions must not unwind
// through the system's dialog manager, so they wait here until DialogBoxParamW has
// returned.
struct ModalRun {
    explicit ModalRun(IDialogEvents& handler) : events(&handler) {}

    IDialogEvents* events;
    std::exception_ptr failure = nullptr;
    CControlSlots slots;
    bool timerRunning = false;
};

INT_PTR CALLBACK ModalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

ModalRun* RunOf(HWND dialog) {
    return reinterpret_cast<ModalRun*>(::GetWindowLongPtrW(dialog, GWLP_USERDATA));
}

// The running dialog of ours that owns `control` when another thread owns it, so that
// the change goes to that dialog's slots; null otherwise.
HWND SlotDialogOf(HWND control) {
    if (!control || ::GetWindowThreadProcessId(control, nullptr) == ::GetCurrentThreadId()) {
        return nullptr;
    }
    HWND dialog = ::GetAncestor(control, GA_ROOT);
    const bool ours =
        dialog && IsDialogWindow(dialog) &&
        ::GetWindowLongPtrW(dialog, DWLP_DLGPROC) == reinterpret_cast<LONG_PTR>(ModalDialogProc);
    return ours && RunOf(dialog) ? dialog : nullptr;
}

void PutInSlot(HWND dialog, HWND control, UINT message, WPARAM position, const std::wstring& text) {
    ModalRun& run = *RunOf(dialog);
    if (run.slots.Put(control, message, position, text) &&
        !::PostMessageW(dialog, kControlChanges, 0, 0)) {
        run.slots.Unpend();
    }
}

// Whether the control already shows the slot's value (the dialog's thread only: both
// questions are answered in this process).
bool ChangesNothing(const ControlSlot& slot) {
    if (slot.message == WM_SETTEXT) {
        const int length = ::GetWindowTextLengthW(slot.control);
        if (length != static_cast<int>(slot.text.size())) {
            return false;
        }
        std::wstring current(static_cast<size_t>(length) + 1, L'\0');
        current.resize(
            static_cast<size_t>(::GetWindowTextW(slot.control, current.data(), length + 1)));
        return current == slot.text;
    }
    return ::SendMessageW(slot.control, PBM_GETPOS, 0, 0) == static_cast<LRESULT>(slot.position);
}

// On the dialog's thread. False when no slot had changed.
bool ApplySlots(ModalRun& run) {
    const std::vector<ControlSlot> changed = run.slots.Take();
    for (const ControlSlot& slot : changed) {
        if (!::IsWindow(slot.control) || ChangesNothing(slot)) {
            continue;
        }
        if (slot.message == WM_SETTEXT) {
            ::SetWindowTextW(slot.control, slot.text.c_str());
        } else {
            ::SendMessageW(slot.control, slot.message, slot.position, 0);
        }
    }
    return !changed.empty();
}

void StopRepaintTimer(HWND dialog, ModalRun& run) {
    if (run.timerRunning) {
        ::KillTimer(dialog, kRepaintTimer);
        run.timerRunning = false;
    }
}

// The first change after a quiet spell shows at once and starts the timer; the timer's
// ticks show the rest. Without a timer (it could not be set) every post shows its changes.
void OnControlChanges(HWND dialog, ModalRun& run, bool atTick) {
    if (atTick) {
        if (!ApplySlots(run)) {
            StopRepaintTimer(dialog, run);
        }
        return;
    }
    if (!run.timerRunning) {
        ApplySlots(run);
        run.timerRunning = ::SetTimer(dialog, kRepaintTimer, kRepaintMs, nullptr) != 0;
    }
}

INT_PTR CALLBACK ModalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
    }
    ModalRun* run = RunOf(dialog);
    if (!run) {
        return FALSE;
    }
    if (message == kControlChanges || (message == WM_TIMER && wParam == kRepaintTimer)) {
        OnControlChanges(dialog, *run, message == WM_TIMER);
        return TRUE;
    }
    if (message == WM_NCDESTROY) {
        StopRepaintTimer(dialog, *run);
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
    ModalRun run(events);
    const INT_PTR result =
        ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), ToHwnd(owner),
                          ModalDialogProc, reinterpret_cast<LPARAM>(&run));
    if (run.failure) {
        std::rethrow_exception(run.failure);
    }
    return result;
}

void CNativePlatform::ApplyControlChanges(WindowHandle dialog) {
    if (ModalRun* run = RunOf(ToHwnd(dialog))) {
        ApplySlots(*run);
    }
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
    if (HWND dialog = SlotDialogOf(control)) {
        PutInSlot(dialog, control, WM_SETTEXT, 0, text);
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
    HWND dialog = message == PBM_SETPOS ? SlotDialogOf(control) : nullptr;
    if (dialog) {
        PutInSlot(dialog, control, message, wParam, std::wstring());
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
