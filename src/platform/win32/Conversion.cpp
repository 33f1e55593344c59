// The conversions on Windows: MultiByteToWideChar and WideCharToMultiByte with flags 0,
// so the system replaces what it cannot convert instead of failing. Each conversion asks
// for the size first (the inputs are NUL-terminated, length -1), then converts.
#include "text/Conversion.h"

#include <system_error>
#include <vector>
#include <windows.h>

namespace {

// Turns the thread's last Win32 error into a std::system_error in the system category.
[[noreturn]] void ThrowLastError() {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}

// A size of 0 from either call is a failure. The size counts the terminating NUL, so the buffer
// holds it and the string is built up to it; text with an embedded NUL therefore ends at the first
// one.
std::wstring ToWide(UINT codePage, const std::string& text) {
    const int size = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    if (size == 0) {
        ThrowLastError();
    }
    std::vector<wchar_t> buffer(static_cast<size_t>(size), L'\0');
    if (MultiByteToWideChar(codePage, 0, text.c_str(), -1, buffer.data(), size) == 0) {
        ThrowLastError();
    }
    return std::wstring(buffer.data());
}

// Same scheme as ToWide in the other direction; both the sizing call and the conversion throw on
// failure.
std::string FromWide(UINT codePage, const std::wstring& text) {
    const int size =
        WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size == 0) {
        ThrowLastError();
    }
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(codePage, 0, text.c_str(), -1, buffer.data(), size, nullptr, nullptr) ==
        0) {
        ThrowLastError();
    }
    return std::string(buffer.data());
}

} // namespace

std::wstring Utf8ToWide(const std::string& utf8) {
    return ToWide(CP_UTF8, utf8);
}

std::string WideToUtf8(const std::wstring& wide) {
    return FromWide(CP_UTF8, wide);
}

std::wstring AnsiToWide(const std::string& ansi) {
    return ToWide(CP_ACP, ansi);
}

// exact tells whether the bytes decoded strictly in the given code page; otherwise the result is a
// lenient decode, done in the ANSI code page when the given one is not installed.
std::wstring CodePageToWide(unsigned codePage, const std::string& bytes, bool& exact) {
    exact = false;
    // Input that is empty or starts with NUL gives empty text, counted as exact only when the code
    // page is valid.
    if (bytes.c_str()[0] == '\0') {
        exact = IsValidCodePage(codePage) != 0;
        return std::wstring();
    }
    // MB_ERR_INVALID_CHARS makes a byte sequence that is invalid in the code page fail here
    // instead of being replaced.
    const int size =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.c_str(), -1, nullptr, 0);
    if (size > 0) {
        std::vector<wchar_t> buffer(static_cast<size_t>(size), L'\0');
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.c_str(), -1, buffer.data(),
                                size) != 0) {
            exact = true;
            return std::wstring(buffer.data());
        }
    }
    // The lenient fallbacks throw std::system_error on failure, as the other conversions do.
    if (IsValidCodePage(codePage) == 0) {
        return AnsiToWide(bytes);
    }
    return ToWide(codePage, bytes);
}

std::string WideToAnsi(const std::wstring& wide) {
    return FromWide(CP_ACP, wide);
}

unsigned GetAnsiCodePage() {
    return GetACP();
}

// The ANSI code page belongs to the Windows installation, not to the process.
bool SetAnsiCodePage(unsigned) {
    return false;
}
