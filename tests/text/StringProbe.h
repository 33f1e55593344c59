// A CStringUTF8 that lets the tests see its caches and counts how OnChanged is called.
#pragma once

#include "text/StringUTF8.h"

#include <vector>

namespace text_test {

class StringProbe : public CStringUTF8 {
public:
    using CStringUTF8::CStringUTF8;

    size_t CachedCharacters() const { return CachedOffsets().size(); }
    std::vector<int32_t> CachedOffsets() const {
        return m_caches ? m_caches->charOffsets : std::vector<int32_t>();
    }
    int32_t CachedCharCount() const { return m_caches ? m_caches->charCount : -1; }
    int32_t CachedColumnCount() const { return m_caches ? m_caches->columnCount : -1; }

    // Records whether the caches were already reset when the hook ran.
    void OnChanged() override {
        ++changes;
        cacheResetAtChange =
            CachedCharacters() == 0 && CachedCharCount() == -1 && CachedColumnCount() == -1;
        countsResetAtChange = CachedCharCount() == -1 && CachedColumnCount() == -1;
    }

    int changes = 0;
    bool cacheResetAtChange = false;
    bool countsResetAtChange = false;
};

} // namespace text_test
