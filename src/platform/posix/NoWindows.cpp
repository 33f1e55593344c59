// POSIX systems have no Win32 windows and no registry. Programs that need them run on
// Windows; the tests here install a scripted double instead. A message that would
// have been shown goes to standard error rather than nowhere.
#include "platform/NativePlatform.h"

#include "text/Conversion.h"

#include <cstdio>

std::optional<std::wstring> CNativePlatform::ReadMachineString(const std::wstring&,
                                                               const std::wstring&) {
    return std::nullopt;
}

int CNativePlatform::ShowMessageBox(WindowHandle, const std::wstring& text,
                                    const std::wstring& caption, unsigned) {
    std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
    return IDOK;
}

intptr_t CNativePlatform::RunModalDialog(IDialogEvents&, unsigned, WindowHandle) {
    return -1;
}

void CNativePlatform::EndModalDialog(WindowHandle, intptr_t) {}

void CNativePlatform::ApplyControlChanges(WindowHandle) {}

WindowHandle CNativePlatform::GetDialogItem(WindowHandle, int) {
    return nullptr;
}

void CNativePlatform::EnableWindow(WindowHandle, bool) {}

bool CNativePlatform::IsWindowEnabled(WindowHandle) {
    return false;
}

void CNativePlatform::SetWindowTextOf(WindowHandle, const std::wstring&) {}

std::wstring CNativePlatform::GetWindowTextOf(WindowHandle) {
    return std::wstring();
}

intptr_t CNativePlatform::SendWindowMessage(WindowHandle, unsigned, uintptr_t, intptr_t) {
    return 0;
}

IconHandle CNativePlatform::LoadAppIcon(unsigned) {
    return nullptr;
}

bool CNativePlatform::HasPendingMessage() {
    return false;
}

bool CNativePlatform::PumpOneMessage() {
    return false;
}
