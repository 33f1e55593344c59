// UTF-8 <-> UTF-16 without Windows, giving what MultiByteToWideChar and
// WideCharToMultiByte give with flags 0: ill-formed UTF-8 becomes U+FFFD per maximal
// subpart, an unpaired surrogate becomes U+FFFD. wchar_t is 32 bits here, yet every
// element holds one UTF-16 unit, so wide texts look the same on every platform.
#include "text/Conversion.h"

#include "text/Utf8Codec.h"

namespace {

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::wstring Utf8ToWide(const std::string& utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.c_str());
    const auto* end = p + std::char_traits<char>::length(utf8.c_str());
    std::wstring wide;
    wide.reserve(static_cast<size_t>(end - p));
    while (p < end) {
        size_t used = 0;
        const char32_t codePoint = DecodeUtf8(p, end, used);
        p += used;
        if (codePoint >= 0x10000) {
            const char32_t offset = codePoint - 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (offset >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(codePoint);
        }
    }
    return wide;
}

std::string WideToUtf8(const std::wstring& wide) {
    const wchar_t* p = wide.c_str();
    std::string utf8;
    utf8.reserve(wide.size());
    while (*p != L'\0') {
        const auto unit = static_cast<char32_t>(*p++);
        if (IsHighSurrogate(unit) && IsLowSurrogate(static_cast<char32_t>(*p))) {
            const auto low = static_cast<char32_t>(*p++);
            AppendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else {
            // A lone surrogate and anything beyond U+10FFFF become U+FFFD. An element above
            // U+FFFF that is a code point (a wide literal written on Linux) is taken as
            // one, so L"..." means the same text here as on Windows.
            AppendUtf8(utf8, unit);
        }
    }
    return utf8;
}
