// The character-aware operations: positions by character index, character and column
// counts, cutting to a display width, and search and replacement that never match inside
// a multi-byte character. Characters are walked from byte 0 by their lead bytes.
#include "text/StringUTF8.h"

#include <algorithm>
#include <stdexcept>

#include "text/EastAsianWidth.h"
#include "text/StringText.h"
#include "text/Utf8Codec.h"

using string_text::BeforeNul;

// --- character length and width -----------------------------------------------------

// The base class has no notion of characters; -1 marks these as placeholders.
int32_t CStringBase::GetCharByteLength(char) {
    return -1;
}

int32_t CStringBase::IsWideChar(std::string) {
    return -1;
}

int32_t CStringUTF8::GetCharByteLength(char leadByte) {
    return Utf8SequenceLength(static_cast<unsigned char>(leadByte));
}

// Answers as if the text were converted with Utf8ToWide and its first code point looked
// up, but without building the wide text: this runs once per character in every count.
int32_t CStringUTF8::IsWideChar(std::string ch) {
    const std::string_view text = BeforeNul(ch);
    if (text.empty()) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t used = 0;
    const char32_t codePoint = DecodeUtf8(bytes, bytes + text.size(), used);
    return IsWideCodePoint(codePoint) ? 1 : 0;
}

// --- index cache --------------------------------------------------------------------

// A length below 1 (the base class's placeholder) still moves on, so no walk can stall.
void CStringBase::BuildIndexCache() {
    std::vector<int32_t>& offsets = Caches().charOffsets;
    offsets.clear();
    size_t offset = 0;
    while (offset < m_text.size() && m_text[offset] != '\0') {
        offsets.push_back(static_cast<int32_t>(offset));
        offset += static_cast<size_t>(std::max(1, GetCharByteLength(m_text[offset])));
    }
}

const std::vector<int32_t>& CStringBase::IndexCache() {
    if (!m_caches || m_caches->charOffsets.empty()) {
        BuildIndexCache();
    }
    return m_caches->charOffsets;
}

int32_t CStringBase::GetByteOffset(int32_t charIndex) {
    const std::vector<int32_t>& offsets = IndexCache();
    if (charIndex < 0 || static_cast<size_t>(charIndex) >= offsets.size()) {
        return GetByteLength();
    }
    return offsets[static_cast<size_t>(charIndex)];
}

std::string CStringBase::GetCharBytes(int32_t charIndex) {
    const std::vector<int32_t>& offsets = IndexCache();
    if (charIndex < 0 || static_cast<size_t>(charIndex) >= offsets.size()) {
        return std::string();
    }
    const auto offset = static_cast<size_t>(offsets[static_cast<size_t>(charIndex)]);
    const int32_t length = std::max(1, GetCharByteLength(m_text[offset]));
    return m_text.substr(offset, static_cast<size_t>(length));
}

std::string CStringBase::GetAt(int32_t charIndex) {
    return GetCharBytes(charIndex);
}

CStringUTF8 CStringUTF8::CharAt(int32_t charIndex) {
    return CStringUTF8(GetAt(charIndex));
}

// --- counts -------------------------------------------------------------------------

std::pair<int32_t, int32_t> CStringBase::GetCounts() {
    if (m_caches && m_caches->charCount != -1) {
        return {m_caches->charCount, m_caches->columnCount};
    }
    int32_t characters = 0;
    int32_t columns = 0;
    size_t pos = 0;
    while (pos < m_text.size()) {
        const std::string ch = GetCharBytes(characters);
        ++characters;
        columns += IsWideChar(ch) == 1 ? 2 : 1;
        pos += static_cast<size_t>(std::max(1, GetCharByteLength(m_text[pos])));
    }
    // Stored only once complete: a conversion failure inside IsWideChar leaves the
    // counts unknown rather than half computed.
    CCaches& caches = Caches();
    caches.charCount = characters;
    caches.columnCount = columns;
    return {characters, columns};
}

int32_t CStringBase::GetLength() {
    return GetCounts().first;
}

int32_t CStringBase::GetWidth() {
    return GetCounts().second;
}

void CStringBase::TruncateToWidth(uint32_t columns) {
    CStringUTF8 source(m_text);
    std::string kept;
    uint64_t used = 0;
    const int32_t count = source.GetLength();
    for (int32_t i = 0; i < count && used < columns; ++i) {
        const std::string ch = source.GetAt(i);
        // A wide character that needs one column more than is left ends the text there.
        const uint64_t width = IsWideChar(ch) == 1 ? 2 : 1;
        if (used + width > columns) {
            break;
        }
        kept += ch;
        used += width;
    }
    m_text = std::move(kept);
    ResetCache();
    OnChanged();
}

// --- character-stepped search and replacement ---------------------------------------

int32_t CStringBase::FindFrom(std::string needle, int32_t start) {
    if (m_text.empty() || needle.empty()) {
        return -1;
    }
    const int64_t last = static_cast<int64_t>(m_text.size()) - static_cast<int64_t>(needle.size());
    if (start > last) {
        return -1;
    }
    if (start < 0) {
        throw std::out_of_range("invalid string position");
    }
    int64_t pos = start;
    do {
        if (m_text.compare(static_cast<size_t>(pos), needle.size(), needle) == 0) {
            return static_cast<int32_t>(pos);
        }
        pos += std::max(1, GetCharByteLength(m_text[static_cast<size_t>(pos)]));
    } while (pos <= last);
    return -1;
}

// Only one-byte characters are compared with `from`; multi-byte characters are stepped
// over whole, so none of their bytes is ever changed or removed.
void CStringBase::ReplaceChar(char from, char to) {
    const bool removing = to == '\0';
    std::string result;
    result.reserve(m_text.size());
    size_t pos = 0;
    while (pos < m_text.size()) {
        const char byte = m_text[pos];
        if (IsWideChar(std::string(1, byte)) == 0) {
            if (byte != from) {
                result += byte;
            } else if (!removing) {
                result += to;
            }
            ++pos;
        } else {
            const size_t length = std::min(
                static_cast<size_t>(std::max(1, GetCharByteLength(byte))), m_text.size() - pos);
            result.append(m_text, pos, length);
            pos += length;
        }
    }
    m_text = std::move(result);
    ResetCache();
    OnChanged();
}

void CStringBase::ReplaceAll(std::string from, std::string to) {
    const std::string_view replacement = BeforeNul(to);
    int32_t pos = FindFrom(from, 0);
    while (pos != -1) {
        m_text.replace(static_cast<size_t>(pos), from.size(), replacement);
        // Text that a replacement put in is never searched again.
        pos = FindFrom(from, pos + static_cast<int32_t>(replacement.size()));
    }
    ResetCache();
    OnChanged();
}

bool CStringBase::ReplaceFirst(std::string from, std::string to) {
    const int32_t pos = FindFrom(from, 0);
    if (pos == -1) {
        return false;
    }
    m_text.replace(static_cast<size_t>(pos), from.size(), BeforeNul(to));
    ResetCache();
    OnChanged();
    return true;
}
