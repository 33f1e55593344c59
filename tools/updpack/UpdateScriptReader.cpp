/*
 * Turns update.sc bytes into CUpdateSettings. DecodeText picks the encoding, and each key is then
 * looked up in section UPDATE of the decoded text.
 */
#include "UpdateScriptReader.h"

#include "ToolError.h"
#include "platform/ProfileReader.h"
#include "text/Conversion.h"

#include <charconv>

namespace {

std::wstring DecodeText(const std::string& bytes) {
    if (bytes.starts_with("\xFF\xFE")) {
        return DecodeProfileText(bytes);
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return Utf8ToWide(bytes.substr(3));
    }
    // Text without a mark counts as UTF-8 only when converting it to wide and back gives the exact
    // same bytes; anything else is read in the ANSI code page.
    const std::wstring asUtf8 = Utf8ToWide(bytes);
    if (WideToUtf8(asUtf8) == bytes) {
        return asUtf8;
    }
    return AnsiToWide(bytes);
}

std::string Value(const std::wstring& text, const wchar_t* key) {
    return WideToUtf8(FindProfileString(text, L"UPDATE", key, L""));
}

std::optional<std::string> OptionalValue(const std::wstring& text, const wchar_t* key) {
    std::string value = Value(text, key);
    // An empty value, as from "INTEGRITY=", is treated the same as a missing key.
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

CUpdateSettings DecodeUpdateScript(const std::string& bytes) {
    const std::wstring text = DecodeText(bytes);
    CUpdateSettings settings;
    settings.mutex = Value(text, L"MUTEX");
    settings.title = Value(text, L"TITLE");
    settings.version = Value(text, L"VERSION");
    settings.integrity = OptionalValue(text, L"INTEGRITY");
    if (auto codePage = OptionalValue(text, L"CODEPAGE")) {
        unsigned number = 0;
        const char* end = codePage->data() + codePage->size();
        auto [stop, error] = std::from_chars(codePage->data(), end, number);
        // The whole value must parse as a number: "932x", "0", "+932" and "70000" are refused,
        // while "65001" is accepted.
        if (error != std::errc() || stop != end || number == 0 || number > 65535) {
            Fail(kExitRefused, "update.sc: CODEPAGE \"" + *codePage +
                                   "\" is not a code page number (1 to 65535)");
        }
        settings.codePage = number;
    }
    return settings;
}
