// A CStringUTF8 that lets the tests see its caches and counts how OnChanged is called.
#pragma once

#include "text/StringUTF8.h"

#include <vector>

namespace text_test {

class StringProbe : public CStringUTF8 {
public:
    using CStringUTF8::CStringUTF8;

    size_t CachedCharacters() const { return m_charOffsets.size(); }
    std::vector<int32_t> CachedOffsets() const { return m_charOffsets; }
    int32_t CachedCharCount() const { return m_nCharCount; }
    int32_t CachedColumnCount() const { return m_nColumnCount; }

    // Records whether the caches were already reset when the hook ran.
    void OnChanged() override {
        ++changes;
        cacheResetAtChange = m_charOffsets.empty() && m_nCharCount == -1 && m_nColumnCount == -1;
        countsResetAtChange = m_nCharCount == -1 && m_nColumnCount == -1;
    }

    int changes = 0;
    bool cacheResetAtChange = false;
    bool countsResetAtChange = false;
};

} // namespace text_test
