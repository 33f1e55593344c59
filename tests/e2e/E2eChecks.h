// What every end-to-end driver under Wine reports with: each failed check prints one line
// and counts, and the driver's exit code says whether any failed.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

inline int g_failures = 0;

inline std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return std::string();
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), size, nullptr,
                          nullptr);
    return text;
}

inline void Check(bool condition, const std::string& what) {
    if (!condition) {
        ++g_failures;
        std::printf("  FAILED: %s\n", what.c_str());
    }
}

inline void CheckText(const std::wstring& actual, const std::wstring& expected, const char* what) {
    Check(actual == expected,
          std::string(what) + ": \"" + Utf8(actual) + "\", expected \"" + Utf8(expected) + "\"");
}
