// Helpers for the string-layer tests: wide texts written as UTF-16 units (the same on
// Windows and Linux), readable dumps for failure messages, and where the tests run.
#pragma once

#include "support/Wine.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace text_test {

inline std::wstring Units(std::initializer_list<unsigned> units) {
    std::wstring wide;
    for (unsigned unit : units) {
        wide += static_cast<wchar_t>(unit);
    }
    return wide;
}

inline std::string Hex(const std::string& bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        out += buffer;
    }
    return out.empty() ? "(empty)" : out;
}

inline std::string Hex(const std::wstring& units) {
    std::string out;
    char buffer[8];
    for (wchar_t u : units) {
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(u));
        out += buffer;
    }
    return out.empty() ? "(empty)" : out;
}

// Wine's MultiByteToWideChar loses the end of a text that stops inside a UTF-8 sequence
// two or more bytes short (a lone E3 gives nothing instead of U+FFFD, as Windows gives).
// The rows that show it are skipped there, and only there.
using ::RunningUnderWine;

} // namespace text_test
