// The string type's conversions: UTF-16 for Windows calls, the ANSI code page for the
// update archive's names. The base class treats its bytes as ANSI text.
#include "text/StringUTF8.h"

#include "text/Conversion.h"

CStringUTF8::CStringUTF8(const wchar_t* wide)
    : CStringBase(wide == nullptr ? std::string() : WideToUtf8(wide)) {}

const wchar_t* CStringBase::GetWideText() {
    std::wstring& wide = Caches().wide;
    wide = ToWide();
    return wide.c_str();
}

const wchar_t* CStringBase::GetWideString() {
    return GetWideText();
}

std::wstring CStringBase::ToWide() {
    return AnsiToWide(m_text);
}

std::string CStringBase::ToAnsi() {
    return m_text;
}

std::string CStringBase::ToNarrow() {
    return m_text;
}

std::wstring CStringBase::ToUtf16() {
    return std::wstring();
}

std::string CStringBase::FromWide(std::wstring) {
    return std::string();
}

std::wstring CStringUTF8::ToWide() {
    return Utf8ToWide(m_text);
}

std::string CStringUTF8::ToAnsi() {
    return WideToAnsi(Utf8ToWide(m_text));
}

std::wstring CStringUTF8::ToUtf16() {
    return Utf8ToWide(m_text);
}

std::string CStringUTF8::FromWide(std::wstring wide) {
    return WideToUtf8(wide);
}
