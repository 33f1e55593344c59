// UTF-8 decoding and encoding shared by the string type and the conversions written for
// platforms without MultiByteToWideChar. Ill-formed input decodes the way
// MultiByteToWideChar does it (checked under Wine): one U+FFFD per maximal subpart, except
// that a continuation byte in the second place that makes the sequence overlong, a
// surrogate or larger than U+10FFFF is taken into that U+FFFD instead of starting a new
// one (ED A0 80 gives two U+FFFD, not three). A sequence cut off by the end of the text is
// one U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// How many bytes the character that starts with this lead byte spans, judged from the
// lead byte alone (stray continuation bytes, C0, C1 and F5-FF count as one byte).
int32_t Utf8SequenceLength(unsigned char lead);

// Decodes the code point at p; p must be before end. `used` receives the number of bytes
// consumed: the whole sequence when it is well-formed, else its maximal subpart (at
// least 1), for which U+FFFD is returned.
char32_t DecodeUtf8(const unsigned char* p, const unsigned char* end, size_t& used);

// Appends the UTF-8 form of a code point; surrogates and values beyond U+10FFFF are
// written as U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);
