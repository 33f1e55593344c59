// Construction, assignment and the byte-level edits of the string type. Every edit ends
// with ResetCache and then OnChanged; the appends keep a complete index cache instead.
#include "text/StringUTF8.h"

#include <algorithm>
#include <stdexcept>

#include "text/StringText.h"

using string_text::BeforeNul;
using string_text::FromCString;

namespace {

[[noreturn]] void ThrowInvalidPosition() {
    throw std::out_of_range("invalid string position");
}

// A negative count reaches the end of the text, as std::string::npos does.
size_t ByteCount(int32_t count) {
    return count < 0 ? std::string::npos : static_cast<size_t>(count);
}

} // namespace

// --- construction -------------------------------------------------------------------

CStringBase::CStringBase() {
    ResetCache();
}

CStringBase::CStringBase(std::string text) : m_text(BeforeNul(text)) {
    ResetCache();
}

CStringBase::CStringBase(const CStringBase& other) : m_text(other.m_text) {
    CopyCachesFrom(other);
}

CStringBase& CStringBase::operator=(const CStringBase& other) {
    if (this != &other) {
        m_text = other.m_text;
        CopyCachesFrom(other);
    }
    return *this;
}

void CStringBase::CopyCachesFrom(const CStringBase& other) {
    if (other.m_caches && other.m_caches->HoldsAnything()) {
        m_caches = std::make_unique<CCaches>(*other.m_caches);
    } else {
        m_caches.reset();
    }
}

CStringBase::CStringBase(CStringBase&& other) noexcept {
    TakeFrom(other);
}

CStringBase& CStringBase::operator=(CStringBase&& other) noexcept {
    if (this != &other) {
        TakeFrom(other);
    }
    return *this;
}

void CStringBase::TakeFrom(CStringBase& other) noexcept {
    m_text = std::move(other.m_text);
    m_caches = std::move(other.m_caches);
    other.m_text.clear();
    other.ResetCache();
}

CStringBase::~CStringBase() = default;

CStringUTF8::CStringUTF8() = default;

CStringUTF8::CStringUTF8(const char* text) : CStringBase(std::string(FromCString(text))) {}

CStringUTF8::CStringUTF8(const std::string& text) : CStringBase(text) {}

CStringUTF8::CStringUTF8(char byte) : CStringBase() {
    m_text.assign(1, byte);
}

// --- caches -------------------------------------------------------------------------

CStringBase::CCaches& CStringBase::Caches() {
    if (!m_caches) {
        m_caches = std::make_unique<CCaches>();
    }
    return *m_caches;
}

void CStringBase::ResetCache() {
    if (m_caches) {
        m_caches->charOffsets.clear();
        m_caches->charCount = -1;
        m_caches->columnCount = -1;
    }
}

void CStringBase::AppendRaw(std::string s) {
    const std::string_view added = BeforeNul(s);
    if (!m_caches) {
        m_text.append(added);
        return;
    }
    m_caches->charCount = -1;
    m_caches->columnCount = -1;

    std::vector<int32_t>& offsets = m_caches->charOffsets;
    if (!offsets.empty()) {
        // The cache can only be extended when the last character ends exactly at the end
        // of the text. When the text ends in a cut-off character (or the walk stopped at a
        // NUL byte), the appended bytes change where characters start, so the cache is
        // dropped and rebuilt on demand instead.
        const int32_t last = offsets.back();
        const int32_t lastLength = std::max(1, GetCharByteLength(m_text[last]));
        if (static_cast<size_t>(last) + static_cast<size_t>(lastLength) != m_text.size()) {
            offsets.clear();
        } else {
            size_t offset = m_text.size();
            size_t i = 0;
            while (i < added.size()) {
                offsets.push_back(static_cast<int32_t>(offset));
                const size_t length = static_cast<size_t>(std::max(1, GetCharByteLength(added[i])));
                offset += length;
                i += length;
            }
        }
    }
    m_text.append(added);
}

// --- edits --------------------------------------------------------------------------

void CStringBase::ReplaceAt(int32_t pos, int32_t count, const std::string& text) {
    if (pos < 0 || static_cast<size_t>(pos) > m_text.size()) {
        ThrowInvalidPosition();
    }
    m_text.replace(static_cast<size_t>(pos), ByteCount(count), text);
    ResetCache();
    OnChanged();
}

void CStringBase::ReplaceRange(int32_t pos, int32_t count, std::string text) {
    ReplaceAt(pos, count, std::string(BeforeNul(text)));
}

void CStringBase::Erase(int32_t pos, int32_t count) {
    ReplaceAt(pos, count, std::string());
}

void CStringBase::Insert(int32_t pos, const char* text) {
    ReplaceAt(pos, 0, std::string(FromCString(text)));
}

void CStringBase::Clear() {
    m_text.clear();
    ResetCache();
    OnChanged();
}

// Byte by byte and only in the ASCII range, as toupper/tolower do in the "C" locale:
// multi-byte characters pass through untouched.
std::string CStringBase::MakeUpper() {
    for (char& c : m_text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    ResetCache();
    OnChanged();
    return m_text;
}

std::string CStringBase::MakeLower() {
    for (char& c : m_text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    ResetCache();
    OnChanged();
    return m_text;
}

CStringBase& CStringBase::Assign(std::string s) {
    m_text.assign(BeforeNul(s));
    ResetCache();
    OnChanged();
    return *this;
}

CStringBase& CStringBase::Assign(const char* s) {
    m_text.assign(FromCString(s));
    ResetCache();
    OnChanged();
    return *this;
}

CStringBase& CStringBase::operator=(const char* s) {
    return Assign(s);
}

// The one way a NUL byte can enter the text.
CStringBase& CStringBase::Assign(char byte) {
    m_text.assign(1, byte);
    ResetCache();
    OnChanged();
    return *this;
}

CStringBase& CStringBase::Append(std::string s) {
    AppendRaw(std::move(s));
    OnChanged();
    return *this;
}

CStringBase& CStringBase::Append(const char* s) {
    AppendRaw(std::string(FromCString(s)));
    OnChanged();
    return *this;
}

CStringBase& CStringBase::operator+=(const char* s) {
    return Append(s);
}

CStringBase& CStringBase::AppendChar(char byte) {
    AppendRaw(std::string(1, byte));
    OnChanged();
    return *this;
}

void CStringBase::OnChanged() {}

// --- plain accessors ----------------------------------------------------------------

int32_t CStringBase::AlwaysTrue(int32_t) {
    return 1;
}

bool CStringBase::IsEmpty() {
    return m_text.empty();
}

std::string CStringBase::ToStdString() {
    return m_text;
}

const char* CStringBase::GetData() {
    return m_text.c_str();
}

const char* CStringBase::GetText() {
    return m_text.c_str();
}

const char* CStringBase::GetString() {
    return m_text.c_str();
}

// Index byte length reads the terminating NUL; anything outside the text reads as NUL
// too rather than touching memory the string does not own.
char CStringBase::GetByteAt(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) > m_text.size()) {
        return '\0';
    }
    return m_text[static_cast<size_t>(index)];
}

int32_t CStringBase::GetByteLength() {
    return static_cast<int32_t>(m_text.size());
}
