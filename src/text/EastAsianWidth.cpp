/*
 * Decides whether a code point takes two display columns by binary search of the range table,
 * which must be sorted by first; classes F, W and A count as wide, so ambiguous characters do too.
 */
#include "text/EastAsianWidth.h"

#include <algorithm>

bool IsWideCodePoint(char32_t codePoint) {
    // Most text in the program is ASCII, which is all narrow.
    if (codePoint < 0x80) {
        return false;
    }
    const std::span<const EastAsianWidthRange> table = EastAsianWidthTable();
    const auto it =
        std::upper_bound(table.begin(), table.end(), codePoint,
                         [](char32_t cp, const EastAsianWidthRange& r) { return cp < r.first; });
    if (it == table.begin()) {
        return false;
    }
    // upper_bound returns the first range starting after the code point, so only the range before
    // it can contain it.
    const EastAsianWidthRange& range = *(it - 1);
    if (codePoint > range.last) {
        return false;
    }
    return range.widthClass == EastAsianWidthClass::F ||
           range.widthClass == EastAsianWidthClass::W || range.widthClass == EastAsianWidthClass::A;
}
