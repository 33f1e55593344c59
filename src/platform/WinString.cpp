// Formatting of the framework's wide string.
#include "platform/WinString.h"

#include <cstdarg>
#include <cwchar>

void CString::Format(const wchar_t* format, ...) {
    wchar_t buffer[4096];
    va_list args;
    va_start(args, format);
    const int written = std::vswprintf(buffer, sizeof buffer / sizeof buffer[0], format, args);
    va_end(args);
    // A negative count from vswprintf, meaning failure, leaves the string empty; otherwise exactly
    // the written units are kept.
    m_str = written < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(written));
}

CStringUTF8 CString::ToUtf8() const {
    return CStringUTF8(m_str.c_str());
}
