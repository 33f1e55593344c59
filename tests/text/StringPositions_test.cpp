// The character-aware operations: positions, counts, display width, truncation and the
// character-stepped search and replacement, with the caches behind them.
#include "text/StringUTF8.h"

#include <gtest/gtest.h>
#include <stdexcept>

#include "StringProbe.h"
#include "TextTestSupport.h"
#include "text/Conversion.h"
#include "text/EastAsianWidth.h"

using text_test::Hex;
using text_test::RunningUnderWine;
using text_test::StringProbe;

namespace {

std::string TextOf(CStringUTF8& s) {
    return s.ToStdString();
}

// Every position-related answer of `s` matches a string built fresh from its text.
void ExpectSameAsFresh(CStringUTF8& s, const char* context) {
    // A string built from the same bytes has no caches yet. Matching it shows that whatever `s`
    // kept or rebuilt after its edits still agrees with the text.
    CStringUTF8 fresh(s.ToStdString());
    EXPECT_EQ(s.GetLength(), fresh.GetLength()) << context;
    EXPECT_EQ(s.GetWidth(), fresh.GetWidth()) << context;
    // Running from -1 to one past the end also checks that out-of-range indexes answer alike.
    for (int32_t i = -1; i <= fresh.GetLength() + 1; ++i) {
        EXPECT_EQ(s.GetByteOffset(i), fresh.GetByteOffset(i)) << context << " index " << i;
        EXPECT_EQ(Hex(s.GetAt(i)), Hex(fresh.GetAt(i))) << context << " index " << i;
    }
}

TEST(StringPositions, EmptyString) {
    CStringUTF8 s;
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetWidth(), 0);
    EXPECT_EQ(s.GetByteOffset(0), 0);
    EXPECT_EQ(s.GetAt(0), "");
    EXPECT_EQ(s.FindFrom("a", 0), -1);
    // Truncating an empty string to any width leaves it empty, with no character to step over.
    s.TruncateToWidth(5);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(StringPositions, MixedAsciiAndHiragana) {
    // The text is "a", a three-byte character and "b". Width is 4 because the middle character
    // takes two columns.
    CStringUTF8 s("a\xE3\x81\x82"
                  "b");
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.GetWidth(), 4);
    // Byte offsets are 0, 1 and 4 for the characters and 5 for the end. Any index outside
    // 0..length-1, such as -1 or 99, also answers with the byte length 5.
    const std::pair<int32_t, int32_t> offsets[] = {{0, 0}, {1, 1},  {2, 4},
                                                   {3, 5}, {-1, 5}, {99, 5}};
    for (const auto& [index, offset] : offsets) {
        EXPECT_EQ(s.GetByteOffset(index), offset) << index;
    }
    EXPECT_EQ(Hex(s.GetAt(1)), Hex("\xE3\x81\x82"));
    EXPECT_EQ(s.GetCharBytes(2), "b");
    EXPECT_EQ(s.GetAt(3), "");
    EXPECT_EQ(s.CharAt(1).ToStdString(), "あ");
    EXPECT_TRUE(s.CharAt(3).IsEmpty());
    // GetCounts pairs the character count with the column count.
    EXPECT_EQ(s.GetCounts(), std::make_pair(3, 4));
}

TEST(StringPositions, TruncateToWidthKeepsWholeCharacters) {
    struct Case {
        const char* text;
        uint32_t columns;
        const char* expected;
    };
    // Only characters whose columns fit whole are kept. Truncating "aあb" to 2 gives "a" because あ
    // would need columns 2 and 3, and "😀x" to 1 gives nothing. "a…b" to 2 gives "a" because the
    // ellipsis counts two columns. The largest uint32 keeps everything without wrapping.
    const Case cases[] = {
        {"aあb", 0, ""},       {"aあb", 1, "a"},    {"aあb", 2, "a"},
        {"aあb", 3, "aあ"},    {"aあb", 4, "aあb"}, {"aあb", 100, "aあb"},
        {"日本語", 5, "日本"}, {"ｱｲｳ", 2, "ｱｲ"},    {"😀x", 1, ""},
        {"😀x", 3, "😀x"},       {"a…b", 2, "a"},     {"abc", 4294967295u, "abc"},
    };
    for (const Case& c : cases) {
        CStringUTF8 s(c.text);
        s.TruncateToWidth(c.columns);
        EXPECT_EQ(TextOf(s), c.expected) << c.text << " to " << c.columns;
    }
}

TEST(StringPositions, CountsAndWidths) {
    struct Case {
        const char* name;
        std::string text;
        int32_t length;
        int32_t width;
    };
    // Ambiguous-width characters count two columns and halfwidth katakana one. Each malformed byte
    // is a character of its own two columns wide. So "\x80\x80" gives 2 characters and 4 columns,
    // and "\xF5z" gives 2 and 2+1=3. A lead byte cut off at the end is one character covering the
    // remaining bytes.
    const Case cases[] = {
        {"ascii", "abc", 3, 3},
        {"kanji", "日本語", 3, 6},
        {"ellipsis is ambiguous, so wide", "…", 1, 2},
        {"white circle is ambiguous", "○", 1, 2},
        {"halfwidth katakana", "ｱ", 1, 1},
        {"emoji, four bytes", "😀", 1, 2},
        {"fullwidth tilde", "～", 1, 2},
        {"cut-off character at the end", "a\xE3", 2, 3},
        {"stray continuation bytes", "\x80\x80", 2, 4},
        {"lead byte F5 is one byte", "\xF5z", 2, 3},
    };
    for (const Case& c : cases) {
        CStringUTF8 s(c.text);
        EXPECT_EQ(s.GetLength(), c.length) << c.name;
        EXPECT_EQ(s.GetWidth(), c.width) << c.name;
    }
}

TEST(StringPositions, CutOffCharacterNeverReadsPastTheEnd) {
    // The lead byte announces three bytes but only itself remains, so its character is clipped at
    // the end of the text.
    CStringUTF8 s("a\xE3");
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(Hex(s.GetAt(1)), Hex("\xE3"));
    EXPECT_EQ(s.GetByteOffset(2), 2);
    EXPECT_EQ(s.FindFrom("\xE3", 0), 1);
    // Replacing with NUL removes the byte, leaving only the clipped lead byte.
    s.ReplaceChar('a', '\0');
    EXPECT_EQ(Hex(TextOf(s)), Hex("\xE3"));
}

TEST(StringPositions, IndexesOutsideTheTextLeaveTheCachesAlone) {
    // StringProbe exposes the caches. Out-of-range lookups must answer from the counts without
    // adding or changing any cached offset.
    StringProbe s("aあb");
    EXPECT_EQ(s.GetLength(), 3);
    const auto offsets = s.CachedOffsets();
    for (int32_t index : {-1, 3, 4, 1000}) {
        EXPECT_EQ(s.GetAt(index), "");
        EXPECT_TRUE(s.CharAt(index).IsEmpty());
        EXPECT_EQ(s.GetByteOffset(index), 5);
    }
    EXPECT_EQ(s.CachedOffsets(), offsets);
    EXPECT_EQ(s.CachedCharCount(), 3);
    EXPECT_EQ(s.CachedColumnCount(), 4);
}

TEST(StringPositions, CountsAreComputedOnceAndDroppedOnChange) {
    // Counts are computed lazily and read -1 until first asked for. One GetWidth fills the
    // character count, the column count and the offsets together, and Insert drops all of them
    // until the next query.
    StringProbe s("日本");
    EXPECT_EQ(s.CachedCharCount(), -1);
    EXPECT_EQ(s.GetWidth(), 4);
    EXPECT_EQ(s.CachedCharCount(), 2);
    EXPECT_EQ(s.CachedColumnCount(), 4);
    EXPECT_EQ(s.CachedOffsets(), (std::vector<int32_t>{0, 3}));
    s.Insert(3, "語");
    EXPECT_EQ(s.CachedCharCount(), -1);
    EXPECT_EQ(s.CachedCharacters(), 0u);
    EXPECT_EQ(s.GetLength(), 3);
}

TEST(StringPositions, AppendExtendsACompleteIndexCache) {
    struct Case {
        const char* start;
        std::string appended;
    };
    // Each start string is indexed with GetAt(0) before appending. The cut-off cases check that
    // bytes joined across the seam are reindexed. For example, "a\xE3" followed by "\x81\x82z"
    // must index as a, one three-byte character and z, the same as a fresh string.
    const Case cases[] = {
        {"aあ", "い😀b"},
        {"", "xyz"},
        {"日本", "\xE3\x81"},   // the appended text ends cut off
        {"a\xE3", "\x81\x82z"}, // the appended bytes complete a cut-off character
        {"x\xF0\x9F", "\x98\x80\xE3\x81\x82"},
    };
    for (const Case& c : cases) {
        StringProbe s(c.start);
        s.GetAt(0);
        s.Append(c.appended);
        ExpectSameAsFresh(s, c.start);
    }
    StringProbe extended("aあ");
    extended.GetAt(0);
    extended.Append("い😀");
    // "aあ" has offsets {0, 1}. Appending "い😀" adds 4 (after the three bytes of あ) and 7 (after い).
    // AppendChar then adds 11 because 😀 is four bytes.
    EXPECT_EQ(extended.CachedOffsets(), (std::vector<int32_t>{0, 1, 4, 7}));
    extended.AppendChar('z');
    EXPECT_EQ(extended.CachedOffsets(), (std::vector<int32_t>{0, 1, 4, 7, 11}));
}

TEST(StringPositions, ChangesKeepCountsConsistentWithTheNewText) {
    // Counts are computed before each edit, so the edit must bring them up to date rather than
    // leave the old ones.
    CStringUTF8 inserted("aあb");
    inserted.GetLength();
    inserted.Insert(1, "い");
    EXPECT_EQ(TextOf(inserted), "aいあb");
    ExpectSameAsFresh(inserted, "Insert");

    CStringUTF8 replaced("a-b-c");
    replaced.GetWidth();
    EXPECT_TRUE(replaced.ReplaceFirst("-", "＋"));
    EXPECT_EQ(TextOf(replaced), "a＋b-c");
    // The fullwidth plus takes two columns, so the width goes from 5 to 6.
    EXPECT_EQ(replaced.GetWidth(), 6);
    ExpectSameAsFresh(replaced, "ReplaceFirst");
}

TEST(StringPositions, FindFromStepsByCharacters) {
    struct Case {
        const char* text;
        std::string needle;
        int32_t start;
        int32_t expected;
    };
    // The start is a byte offset, and matches are tried only at character starts reached by
    // stepping from it. A needle inside あ is therefore missed from 0 but found from byte 2. An
    // empty needle gives -1, unlike Find. A needle longer than the text is rejected before the
    // start is checked, so -1 does not throw there.
    const Case cases[] = {
        {"aあb", "b", 0, 4},        {"aあb", "\x81\x82", 0, -1}, // never inside a character
        {"aあb", "\x81\x82", 2, 2}, // unless the start itself is inside one
        {"abcabc", "c", 3, 5},      {"abcabc", "abc", 3, 3},
        {"abcabc", "abc", 4, -1}, // start beyond the last possible match
        {"abc", "", 0, -1},         {"", "a", 0, -1},
        {"a", "abc", -1, -1}, // too long is checked before the start
    };
    for (const Case& c : cases) {
        CStringUTF8 s(c.text);
        EXPECT_EQ(s.FindFrom(c.needle, c.start), c.expected)
            << c.text << " / " << Hex(c.needle) << " from " << c.start;
    }
    CStringUTF8 s("abc");
    // A negative start with a needle that could fit throws out_of_range with the standard
    // library's position message.
    try {
        s.FindFrom("b", -1);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid string position");
    }
}

TEST(StringPositions, ReplaceCharChangesOneByteCharactersOnly) {
    struct Case {
        const char* name;
        std::string text;
        char from;
        char to;
        std::string expected;
    };
    // Only one-byte characters are replaced, and replacing with NUL removes them. A cut-off lead
    // byte takes the following '/' into its own clipped character, so that '/' is left alone. A
    // stray continuation byte is a character by itself, so the '/' after it is replaced.
    const Case cases[] = {
        {"slashes around hiragana", "a/あ/b", '/', '\\', "a\\あ\\b"},
        {"dots removed from a version", "1.10.2", '.', '\0', "1102"},
        {"a continuation byte is not a character", "\xE3\x81\x82", '\x81', 'x', "\xE3\x81\x82"},
        {"nor removed", "\xE3\x81\x82", '\x81', '\0', "\xE3\x81\x82"},
        {"a cut-off lead byte covers the rest", "\xE3/", '/', '\\', "\xE3/"},
        {"stray continuation byte is stepped over", "\x81/", '/', '\\', "\x81\\"},
        {"nothing to replace", "abc", 'x', 'y', "abc"},
    };
    for (const Case& c : cases) {
        CStringUTF8 s(c.text);
        s.ReplaceChar(c.from, c.to);
        EXPECT_EQ(Hex(TextOf(s)), Hex(c.expected)) << c.name;
    }
}

TEST(StringPositions, ReplaceAll) {
    struct Case {
        const char* text;
        std::string from;
        std::string to;
        const char* expected;
    };
    // Scanning resumes after each inserted replacement, so "aaa" with "a"→"aa" ends at six letters
    // instead of looping. An empty needle changes nothing. The replacement ends at its first NUL,
    // so "c\0d" inserts only "c". A needle inside a character is not matched.
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},
        {"abc", "", "x", "abc"},
        {"a/b/c", "/", "\\", "a\\b\\c"},
        {"a-b-c", "-", "", "abc"},
        {"あ", "\x81\x82", "x", "あ"},
        {"xあx", "x", "ｙｙ", "ｙｙあｙｙ"},
        {"ab", "b", std::string("c\0d", 3), "ac"},
    };
    for (const Case& c : cases) {
        CStringUTF8 s(c.text);
        s.ReplaceAll(c.from, c.to);
        EXPECT_EQ(TextOf(s), c.expected) << c.text << " / " << c.from;
    }
}

TEST(StringPositions, ReplaceFirst) {
    // The return value tells whether a replacement happened. An empty needle replaces nothing and
    // returns false.
    CStringUTF8 s("a-b-c");
    EXPECT_FALSE(s.ReplaceFirst("+", "x"));
    EXPECT_EQ(TextOf(s), "a-b-c");
    EXPECT_TRUE(s.ReplaceFirst("-", "+"));
    EXPECT_EQ(TextOf(s), "a+b-c");
    EXPECT_FALSE(s.ReplaceFirst("", "x"));
}

TEST(StringPositions, IsWideCharOfSingleBytes) {
    CStringUTF8 s;
    // Any byte from 0x80 up counts as wide when alone, matching the two columns given to malformed
    // bytes in widths.
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(s.IsWideChar(std::string(1, static_cast<char>(b))), b >= 0x80 ? 1 : 0) << b;
    }
}

TEST(StringPositions, IsWideCharLooksAtTheFirstCodePointOnly) {
    // Only the first code point decides, so "aあ" gives 0 and "あa" gives 1. A leading NUL decides 0
    // even though a wide character follows. "§" and "○" count as wide, while the no-break space
    // counts as narrow.
    const std::pair<std::string, int32_t> cases[] = {
        {"", 0},         {"a", 0}, {"あ", 1}, {"aあ", 0}, {"あa", 1},
        {"😀", 1},        {"ｱ", 0}, {"§", 1},  {"○", 1},   {std::string("\0あ", 4), 0},
        {"\xC2\xA0", 0}, // no-break space is narrow (N)
    };
    CStringUTF8 s;
    for (const auto& [text, wide] : cases) {
        EXPECT_EQ(s.IsWideChar(text), wide) << Hex(text);
    }
}

// IsWideChar decodes the first code point itself; it must answer as the conversion the
// rest of the program uses (Utf8ToWide, the real Win32 call on Windows) would.
TEST(StringPositions, IsWideCharAgreesWithUtf8ToWide) {
    // wineLosesTail marks inputs ending in a truncated sequence that Wine's conversion handles
    // differently. Those cases are skipped there.
    struct Case {
        std::string text;
        bool wineLosesTail = false;
    };
    const Case cases[] = {
        {"a"},
        {"あいう"},
        {"😀"},
        {"\xF4\x8F\xBF\xBD"},
        {"\xEF\xBF\xBF"},
        {"\xE3\x81"},
        {"\xE3\x41"},
        {"\xC0\x80"},
        {"\xED\xA0\x80"},
        {"\xF4\x90\x80\x80"},
        {"\xF0\x9F\x98"},
        {"\xE0\x80\x80"},
        {"\xFF"},
        {"\xC2\xA0"},
        {"\xE3", true},
        {"\xF0\x9F", true},
    };
    const bool wine = RunningUnderWine();
    CStringUTF8 s;
    for (const Case& c : cases) {
        if (wine && c.wineLosesTail) {
            continue;
        }
        const std::wstring wide = Utf8ToWide(c.text);
        // Rebuilds the first code point from UTF-16, joining a high surrogate with a following low
        // one. An unpaired high surrogate or an empty result gives 0. For 😀, D83D and DE00 give
        // 0x10000 + 0x3D·0x400 + 0x200 = 0x1F600.
        char32_t codePoint = wide.empty() ? 0 : static_cast<char32_t>(wide[0]);
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            const char32_t low = wide.size() > 1 ? static_cast<char32_t>(wide[1]) : 0;
            codePoint = low >= 0xDC00 && low <= 0xDFFF
                            ? 0x10000 + (codePoint - 0xD800) * 0x400 + (low - 0xDC00)
                            : 0;
        }
        EXPECT_EQ(s.IsWideChar(c.text), IsWideCodePoint(codePoint) ? 1 : 0) << Hex(c.text);
    }
}

TEST(StringPositions, CharacterWalkVisitsEveryCharacterOnce) {
    // Fullwidth digits around ASCII dots. Rebuilding by CharAt must return every byte exactly once
    // and in order.
    CStringUTF8 version("１.2.３");
    std::string rebuilt;
    for (int32_t i = 0; i < version.GetLength(); ++i) {
        rebuilt += version.CharAt(i).GetText();
    }
    EXPECT_EQ(rebuilt, "１.2.３");
    EXPECT_EQ(version.GetLength(), 5);
}

} // namespace
