// The registry, read only. Both builds read the 32-bit view, where 32-bit installers
// register; a 32-bit process on 32-bit Windows ignores the flag.
#include <windows.h>

#include "platform/NativePlatform.h"

std::optional<std::wstring> CNativePlatform::ReadMachineString(const std::wstring& keyPath,
                                                               const std::wstring& valueName) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    DWORD type = REG_NONE;
    const LONG result = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type,
                                           reinterpret_cast<BYTE*>(value), &size);
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::wstring();
    }
    // A value stored without its terminating NUL ends where the data ends.
    const size_t units = size / sizeof(wchar_t);
    return std::wstring(value, wcsnlen(value, units));
}
