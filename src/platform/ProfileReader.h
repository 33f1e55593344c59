// Reading a profile (INI) file by the rules of GetPrivateProfileStringW, for platforms
// that lack it. Wide texts hold UTF-16 units.
#pragma once

#include <string>

// The file's text: UTF-16LE when it begins with the byte-order mark FF FE, otherwise the
// ANSI code page (AnsiToWide).
std::wstring DecodeProfileText(const std::string& bytes);

// The value of `key` in `section`: names match without regard to ASCII letter case; the
// first matching section and key win; the value is trimmed of blanks and then of one pair
// of matching quotation marks (" or '), and cut to 4095 units. `defaultValue` when the
// section or key is missing.
std::wstring FindProfileString(const std::wstring& text, const std::wstring& section,
                               const std::wstring& key, const std::wstring& defaultValue);
