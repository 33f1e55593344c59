/*
 * Looks at another process's windows from outside through Win32. DialogWindowsOf walks all
 * top-level windows and keeps the visible #32770 ones that belong to a process id. IsUpdateDialog
 * tells the update dialog from a message box by control 1001, while TextOf, ClassOf, MessageTextOf
 * and PressButton read and press what was found. Every message sent to the other process goes
 * through SendMessageTimeoutW with SMTO_ABORTIFHUNG and 5 s, so a hung updater yields empty text
 * or false instead of blocking the driver. PollUntil repeats a check every 50 ms until a deadline.
 */
#include "WindowProbe.h"

#include <algorithm>

bool PollUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    // The deadline is fixed once. The condition runs at least once even with a zero timeout and
    // once more after the last sleep, so a state reached just before the deadline is still seen.
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (::GetTickCount64() >= deadline) {
            return false;
        }
        ::Sleep(50); // the interval between looks, not a wait for something
    }
}

namespace {

struct Search {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // EnumWindows visits top-level windows only, so dialog controls never land here; hidden
    // dialogs are skipped as well.
    if (owner == search->pid && ::IsWindowVisible(window) && ClassOf(window) == L"#32770") {
        search->found.push_back(window);
    }
    return TRUE;
}

BOOL CALLBACK FindStaticText(HWND child, LPARAM context) {
    auto* text = reinterpret_cast<std::wstring*>(context);
    if (ClassOf(child) == L"Static") {
        std::wstring candidate = TextOf(child);
        if (!candidate.empty()) {
            *text = candidate;
            // FALSE stops the enumeration at the first Static child with non-empty text, so a
            // Static showing only an image is passed over.
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace

std::vector<HWND> DialogWindowsOf(DWORD pid) {
    Search search{pid, {}};
    ::EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool IsUpdateDialog(HWND window) {
    return ::GetDlgItem(window, 1001) != nullptr;
}

std::wstring TextOf(HWND window) {
    wchar_t text[4096] = {};
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text),
                               SMTO_ABORTIFHUNG, 5000, &copied)) {
        return std::wstring();
    }
    // `copied` is the character count WM_GETTEXT returned, and text longer than 4095 characters
    // comes back cut.
    return std::wstring(text, copied);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    const int length = ::GetClassNameW(window, name, 256);
    // GetClassNameW returns 0 on failure, which gives an empty name that matches no class compared
    // against.
    return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

std::wstring MessageTextOf(HWND box) {
    std::wstring text;
    ::EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(&text));
    return text;
}

bool PressButton(HWND dialog, int id) {
    HWND button = ::GetDlgItem(dialog, id);
    if (!button) {
        return false;
    }
    DWORD_PTR ignored = 0;
    // True only when the click message was delivered within 5 s; whatever the dialog does in
    // response happens on its own thread afterwards.
    return ::SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored) != 0;
}

std::wstring WindowsPath(std::wstring path) {
    if (!path.empty() && path[0] == L'/') {
        // For example /tmp/build/VarnelUpdate.exe becomes Z:\tmp\build\VarnelUpdate.exe; a path
        // already on a drive only has its forward slashes turned into backslashes.
        path = L"Z:" + path;
    }
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}
