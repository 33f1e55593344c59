/*
 * Classifies, decodes and encodes UTF-8 one code point at a time. Utf8SequenceLength judges a span
 * from the lead byte alone, while DecodeUtf8 checks every byte and reports in `used` how far the
 * caller should advance. AppendUtf8 writes the shortest form of a code point.
 */
#include "text/Utf8Codec.h"

int32_t Utf8SequenceLength(unsigned char lead) {
    // Continuation bytes and C0, C1 (which could only start overlong forms) fall here.
    if (lead < 0xC2) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    // F5 and above could only encode values beyond U+10FFFF.
    if (lead < 0xF5) {
        return 4;
    }
    return 1;
}

char32_t DecodeUtf8(const unsigned char* p, const unsigned char* end, size_t& used) {
    const unsigned lead = p[0];
    used = 1;
    if (lead < 0x80) {
        return lead;
    }

    size_t trailing = 0;
    char32_t codePoint = 0;
    // The second byte's range carries the checks for overlong forms, encoded surrogates
    // and code points beyond U+10FFFF; later bytes only need to be continuation bytes.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        codePoint = lead & 0x0F;
        // E0 followed by a byte below A0 would be overlong, below U+0800; ED followed by a byte
        // above 9F would encode a surrogate.
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        codePoint = lead & 0x07;
        // F0 below 90 is overlong, below U+10000; F4 above 8F exceeds U+10FFFF.
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return kReplacementCharacter;
    }

    for (size_t i = 1; i <= trailing; ++i) {
        // The maximal subpart ends before byte i: E2 82 41 gives used 2, so the next decode starts
        // at 41.
        if (p + i >= end || p[i] < 0x80 || p[i] > 0xBF) {
            used = i;
            return kReplacementCharacter;
        }
        // ED A0 80: ED A0 is consumed here (used 2), and the lone 80 then yields a second U+FFFD.
        if (p[i] < low || p[i] > high) {
            used = i + 1;
            return kReplacementCharacter;
        }
        // C3 A9: (0x03 << 6) | 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (p[i] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    used = trailing + 1;
    return codePoint;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
        codePoint = kReplacementCharacter;
    }
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        // U+00E9 gives C3 A9.
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}
