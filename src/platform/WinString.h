// The framework's wide CString, as far as the dialog needs it: UTF-16 text with
// printf-style formatting.
#pragma once

#include "text/StringUTF8.h"

#include <string>

class CString {
public:
    CString() = default;
    CString(const wchar_t* text) : m_str(text ? text : L"") {}
    CString(std::wstring text) : m_str(std::move(text)) {}

    // swprintf rules; %s takes a wide text. A format longer than the result buffer
    // (4096 units) is cut, as swprintf_s would refuse it.
    void Format(const wchar_t* format, ...);

    const wchar_t* GetString() const { return m_str.c_str(); }
    operator const wchar_t*() const { return m_str.c_str(); }
    const std::wstring& Wide() const { return m_str; }
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    CStringUTF8 ToUtf8() const;

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }

private:
    std::wstring m_str;
};
