// The process, the profile file and the executable's icons on Windows.
#include <windows.h>

#include <commctrl.h>

#include "platform/NativePlatform.h"

std::wstring CNativePlatform::ModuleFileName() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(::GetModuleHandleW(nullptr), path, MAX_PATH);
    // The returned length excludes the terminating NUL, so the string holds exactly the path.
    return std::wstring(path, length);
}

bool CNativePlatform::ChangeCurrentDirectory(const std::wstring& path) {
    return ::SetCurrentDirectoryW(path.c_str()) != FALSE;
}

bool CNativePlatform::InitCommonControls(unsigned classes) {
    // The size field must come first; classes is a mask of ICC_ flags such as ICC_WIN95_CLASSES.
    INITCOMMONCONTROLSEX init = {sizeof init, classes};
    return ::InitCommonControlsEx(&init) != FALSE;
}

std::wstring CNativePlatform::TempFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
    // Zero means failure, and a length above MAX_PATH is the size the path would need, so both
    // give an empty string, never a cut-off path.
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(path, length);
}

std::wstring CNativePlatform::ReadProfileString(const std::wstring& section,
                                                const std::wstring& key,
                                                const std::wstring& defaultValue,
                                                const std::wstring& file) {
    wchar_t value[4096] = {};
    // A missing key yields defaultValue; a longer value is cut to 4095 characters.
    const DWORD length = ::GetPrivateProfileStringW(
        section.c_str(), key.c_str(), defaultValue.c_str(), value, 4096, file.c_str());
    return std::wstring(value, length);
}

IconHandle CNativePlatform::LoadAppIcon(unsigned id) {
    return reinterpret_cast<IconHandle>(
        ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)));
}
