// Byte-wise searches, comparisons, concatenation and number parsing: the operations
// that read the text without stepping through characters.
#include "text/StringUTF8.h"

#include <cstdlib>
#include <limits>
#include <string_view>

#include "text/StringText.h"

using string_text::FromCString;

namespace {

int32_t ToPosition(size_t pos) {
    return pos == std::string::npos ? -1 : static_cast<int32_t>(pos);
}

// The comparison operator gets const strings, but the accessors of the string type are
// not const-qualified; GetData and GetByteLength only read.
std::string_view BytesOf(const CStringUTF8& s) {
    auto& text = const_cast<CStringUTF8&>(s);
    return std::string_view(text.GetData(), static_cast<size_t>(text.GetByteLength()));
}

} // namespace

// --- searches -----------------------------------------------------------------------

int32_t CStringBase::Find(std::string needle) {
    return ToPosition(m_text.find(needle));
}

int32_t CStringBase::Find(const char* needle) {
    return ToPosition(m_text.find(FromCString(needle)));
}

int32_t CStringBase::Find(char byte) {
    return ToPosition(m_text.find(byte));
}

int32_t CStringBase::ReverseFind(std::string needle) {
    return ToPosition(m_text.rfind(needle));
}

int32_t CStringBase::ReverseFind(const char* needle) {
    return ToPosition(m_text.rfind(FromCString(needle)));
}

int32_t CStringBase::ReverseFind(char byte) {
    return ToPosition(m_text.rfind(byte));
}

// --- comparisons --------------------------------------------------------------------

bool CStringBase::Equals(std::string s) {
    return m_text == s;
}

bool CStringBase::Equals(const char* s) {
    return m_text == FromCString(s);
}

bool CStringBase::operator==(const char* s) {
    return Equals(s);
}

bool CStringBase::NotEquals(std::string s) {
    return !Equals(std::move(s));
}

bool CStringBase::NotEquals(const char* s) {
    return !Equals(s);
}

bool CStringBase::operator!=(const char* s) {
    return NotEquals(s);
}

// std::char_traits<char> compares as unsigned char, which is the ordering wanted here.
bool operator<(const CStringUTF8& a, const CStringUTF8& b) {
    return BytesOf(a) < BytesOf(b);
}

// --- concatenation ------------------------------------------------------------------

std::string CStringBase::Concat(std::string s) {
    return std::string(m_text.c_str()) + s;
}

std::string CStringBase::Concat(const char* s) {
    return std::string(m_text.c_str()).append(FromCString(s));
}

std::string CStringBase::operator+(const char* s) {
    return Concat(s);
}

std::string CStringBase::Concat(char byte) {
    return std::string(m_text.c_str()) + byte;
}

CStringUTF8 operator+(CStringUTF8 s, const char* text) {
    s += text;
    return s;
}

CStringUTF8 CStringUTF8::operator+(CStringUTF8 other) {
    return *this + other.GetText();
}

// --- numbers ------------------------------------------------------------------------
// The runtime's conversions in the "C" locale (the program never changes it): leading
// blanks and a sign are read, parsing stops at the first unusable byte, no number gives
// 0 and out-of-range values saturate. Nothing is reported to the caller.

int64_t CStringBase::ToInt64(int32_t base) {
    return std::strtoll(m_text.c_str(), nullptr, base);
}

// long is 64 bits on Linux but 32 on Windows; saturating the 64-bit result at the 32-bit
// limits gives what strtol gives where long is 32 bits.
int32_t CStringBase::ToInt(int32_t base) {
    const long long value = std::strtoll(m_text.c_str(), nullptr, base);
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

int32_t CStringBase::ToLong(int32_t base) {
    return ToInt(base);
}

float CStringBase::ToFloat() {
    return std::strtof(m_text.c_str(), nullptr);
}

double CStringBase::ToDouble() {
    return std::strtod(m_text.c_str(), nullptr);
}

bool CStringBase::ToBool() {
    return m_text == "1";
}
