// The profile-file rules of GetPrivateProfileStringW. A line is a section header
// ("[name]"), an entry ("key=value") or ignored; CR, LF and CR LF all end a line.
#include "platform/ProfileReader.h"

#include "text/Conversion.h"

#include <algorithm>

namespace {

// One less than the 4096-unit buffer of GetPrivateProfileStringW; FindProfileString cuts longer
// values to this many units.
constexpr size_t kMaxValueUnits = 4095;

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\v' || c == L'\f' || c == L'\r' || c == L'\n';
}

// Strips IsBlank units from both ends, e.g. " \tx \r" gives "x"; a line of blanks only comes back
// empty.
std::wstring Trim(const std::wstring& s) {
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && IsBlank(s[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(s[end - 1])) {
        --end;
    }
    return s.substr(begin, end - begin);
}

// Only ASCII A to Z fold, so names holding other letters match only when their units are
// identical.
wchar_t FoldCase(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return FoldCase(x) == FoldCase(y); });
}

// Removes one outer pair only when both ends hold the same mark: "'a'" gives a, "'a\"" stays as it
// is, and a lone quote of size 1 is kept.
std::wstring StripQuotes(const std::wstring& value) {
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

} // namespace

// After the FF FE mark, units are read low byte first and an odd trailing byte is dropped, e.g. FF
// FE 41 00 42 gives "A".
std::wstring DecodeProfileText(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::wstring text;
        text.reserve(bytes.size() / 2);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        return text;
    }
    return AnsiToWide(bytes);
}

std::wstring FindProfileString(const std::wstring& text, const std::wstring& section,
                               const std::wstring& key, const std::wstring& defaultValue) {
    bool inSection = false;
    bool sectionSeen = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        const std::wstring line = Trim(text.substr(pos, end - pos));
        // A CR LF pair leaves an empty line between its two units; that line is skipped like any
        // other line without an entry.
        pos = end + 1;

        if (!line.empty() && line.front() == L'[') {
            // Any header after the wanted section's own ends the search, e.g. in "[a] x=1 [b] y=2"
            // no y is found in a.
            if (inSection) {
                break; // only the first section of that name counts
            }
            // A header without ']' takes the rest of the line as its name; text after ']' is
            // ignored, e.g. "[ Main ] x" names Main.
            const size_t close = line.find(L']');
            const std::wstring name =
                Trim(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
            inSection = !sectionSeen && EqualNoCase(name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        // Entries before the wanted header, or under other sections, are never looked at.
        if (!inSection) {
            continue;
        }
        // The first '=' splits key from value, so a value may itself hold '='; a line without one
        // is skipped.
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos) {
            continue;
        }
        // Keys are compared after trimming, so " Path = x " matches Path with value x.
        if (EqualNoCase(Trim(line.substr(0, equals)), key)) {
            std::wstring value = StripQuotes(Trim(line.substr(equals + 1)));
            // The cut comes after quotes are stripped, so it counts only the value's own units.
            if (value.size() > kMaxValueUnits) {
                value.resize(kMaxValueUnits);
            }
            return value;
        }
    }
    // Also reached for empty text, or when the section exists but the key does not.
    return defaultValue;
}
