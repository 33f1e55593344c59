// Windows, dialogs, message boxes and the message queue on Win32.
#include <windows.h>

#include "platform/NativePlatform.h"

#include <exception>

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

INT_PTR CALLBACK ModalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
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
    ::SetWindowTextW(ToHwnd(window), text.c_str());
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
    return ::SendMessageW(ToHwnd(window), message, wParam, lParam);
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
