// What the plain Win32 anchors of the Wine benchmarks share: paths from the Linux side,
// and the clock.
#pragma once

#include <windows.h>

#include <string>

// A Unix path (from the benchmark script) as Wine's Z: path; others as they are.
inline std::wstring WindowsPath(std::wstring path) {
    if (!path.empty() && path[0] == L'/') {
        path = L"Z:" + path;
    }
    for (wchar_t& c : path) {
        c = c == L'/' ? L'\\' : c;
    }
    return path;
}

inline double Seconds() {
    LARGE_INTEGER now, frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) / double(frequency.QuadPart);
}
