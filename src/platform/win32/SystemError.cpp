/*
 * Reads the calling thread's last Win32 error code and turns a code into text that starts with its
 * number, followed by the system's message when it has one.
 */
#include "platform/SystemError.h"

#include <windows.h>

#include <string>

uint32_t LastSystemError() {
    return ::GetLastError();
}

CStringUTF8 DescribeSystemError(uint32_t code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer) {
        ::LocalFree(buffer);
    }
    // Trailing line breaks, spaces and periods go, so a message ending in ".\r\n" joins the prefix
    // cleanly.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    std::string description = "Win32 error " + std::to_string(code);
    if (!text.empty()) {
        description += ": " + std::string(CStringUTF8(text.c_str()).GetText());
    }
    return CStringUTF8(description);
}
