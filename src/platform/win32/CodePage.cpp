/*
 * Checks whether a code page is installed, and converts UTF-16 text into one only when decoding
 * the bytes again gives back the same text.
 */
#include "platform/CodePage.h"

#include <windows.h>

bool IsCodePageAvailable(unsigned codePage) {
    return IsValidCodePage(codePage) != 0;
}

bool WideToCodePageExactly(unsigned codePage, const std::wstring& wide, std::string& out) {
    // Only the text before the first NUL is converted; empty text converts exactly to no bytes.
    const std::wstring text = wide.substr(0, wide.find(L'\0'));
    out.clear();
    if (text.empty()) {
        return true;
    }
    const int length = static_cast<int>(text.size());
    int bytes = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return false;
    }
    out.assign(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), bytes, nullptr,
                            nullptr) != bytes) {
        return false;
    }

    // Decoding with MB_ERR_INVALID_CHARS and comparing catches characters the system quietly
    // replaced with a default, such as one outside the code page, because the decoded text then
    // differs.
    int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, out.data(), bytes, nullptr, 0);
    if (units <= 0) {
        return false;
    }
    std::wstring back(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, out.data(), bytes, back.data(), units);
    return back == text;
}
