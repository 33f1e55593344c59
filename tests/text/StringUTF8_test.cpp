// The string type's byte-level behaviour: construction, edits, searches, comparisons,
// numbers, formatting and conversions.
#include "text/StringUTF8.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <stdexcept>

#include "StringProbe.h"
#include "TextTestSupport.h"

using text_test::Hex;
using text_test::StringProbe;
using text_test::Units;

namespace {

std::string TextOf(CStringUTF8& s) {
    return s.ToStdString();
}

TEST(StringUTF8, EmptyString) {
    // An empty needle is found at 0 by both Find overloads and by ReverseFind. GetText gives "",
    // and GetByteAt(0) reads the terminator.
    CStringUTF8 s;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetByteLength(), 0);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.Find(std::string()), 0);
    EXPECT_EQ(s.ReverseFind(""), 0);
    EXPECT_EQ(s.Find('a'), -1);
    EXPECT_EQ(s.ToInt(10), 0);
    EXPECT_FALSE(s.ToBool());
    EXPECT_STREQ(s.GetText(), "");
    EXPECT_EQ(s.GetByteAt(0), '\0');
}

TEST(StringUTF8, ConstructionForms) {
    CStringUTF8 fromText("abc");
    EXPECT_EQ(TextOf(fromText), "abc");
    // The std::string form stops at the first NUL. The wide-pointer form converts up to its NUL,
    // turning the surrogate pair into one four-byte sequence.
    CStringUTF8 fromStdString(std::string("ab\0cd", 5));
    EXPECT_EQ(TextOf(fromStdString), "ab");
    CStringUTF8 fromWide(Units({0x3042, 0xD83D, 0xDE00, 0, 'x'}).c_str());
    EXPECT_EQ(Hex(TextOf(fromWide)), Hex("\xE3\x81\x82\xF0\x9F\x98\x80"));
    CStringUTF8 fromByte('.');
    EXPECT_EQ(TextOf(fromByte), ".");
    CStringUTF8 formatted("%s-%03d", "v", 7);
    EXPECT_EQ(TextOf(formatted), "v-007");
    // A lone text is never taken as a format.
    CStringUTF8 percent("100%d");
    EXPECT_EQ(TextOf(percent), "100%d");
}

TEST(StringUTF8, NewStringsStartWithEmptyCaches) {
    // Nothing is counted or indexed until a position or count is asked for.
    StringProbe s("aあ");
    EXPECT_EQ(s.CachedCharacters(), 0u);
    EXPECT_EQ(s.CachedCharCount(), -1);
    EXPECT_EQ(s.CachedColumnCount(), -1);
}

TEST(StringUTF8, CopiesAreDeepAndSelfAssignmentKeepsTheText) {
    StringProbe a("日本");
    a.GetLength();
    // The copies take a's caches as they were when copied, and the later Append to a must not
    // reach them.
    StringProbe b(a);
    StringProbe c;
    c = a;
    a.Append("語");
    for (StringProbe* copy : {&b, &c}) {
        EXPECT_EQ(copy->CachedOffsets(), (std::vector<int32_t>{0, 3}));
        EXPECT_EQ(copy->CachedCharCount(), 2);
        EXPECT_EQ(copy->CachedColumnCount(), 4);
    }
    // A copy of a string whose caches a change has emptied carries none of them.
    a.Assign("x");
    StringProbe d("long enough to be copied to the heap");
    d.GetLength();
    d = a;
    // d had caches of its own, but after assignment it carries only what a had, which is none.
    EXPECT_EQ(d.CachedCharacters(), 0u);
    EXPECT_EQ(d.CachedCharCount(), -1);
    EXPECT_EQ(TextOf(b), "日本");
    EXPECT_EQ(TextOf(c), "日本");
    EXPECT_EQ(c.GetLength(), 2);
    StringProbe& self = c;
    // Assigning a string to itself must keep both its text and its counts.
    c = self;
    EXPECT_EQ(TextOf(c), "日本");
    EXPECT_EQ(c.GetWidth(), 4);
}

TEST(StringUTF8, MovesTakeTextAndCachesAndLeaveTheSourceEmpty) {
    StringProbe a("日本語");
    EXPECT_EQ(a.GetByteOffset(2), 6);
    EXPECT_EQ(a.GetWidth(), 6);
    // A move takes the text and the offsets, and leaves the source answering as a new empty
    // string, including its wide text.
    StringProbe b(std::move(a));
    StringProbe c("x");
    c = std::move(b);
    for (StringProbe* moved : {&a, &b}) {
        EXPECT_TRUE(moved->IsEmpty());
        EXPECT_EQ(moved->CachedCharacters(), 0u);
        EXPECT_EQ(moved->CachedCharCount(), -1);
        EXPECT_EQ(moved->GetLength(), 0);
        EXPECT_EQ(moved->GetWideText(), std::wstring());
    }
    EXPECT_EQ(TextOf(c), "日本語");
    EXPECT_EQ(c.CachedOffsets(), (std::vector<int32_t>{0, 3, 6}));
    EXPECT_EQ(c.GetLength(), 3);
    c.Append("だ");
    EXPECT_EQ(c.GetWidth(), 8);
}

TEST(StringUTF8, TextArgumentsEndAtTheirFirstNul) {
    const std::string withNul("x\0y", 3);
    CStringUTF8 s("ab");
    // std::string and char* arguments end at their first NUL, and AppendChar('\0') adds nothing,
    // so the byte length stays 1.
    s.Append(withNul);
    EXPECT_EQ(TextOf(s), "abx");
    s.Assign(withNul);
    EXPECT_EQ(TextOf(s), "x");
    s.AppendChar('\0');
    EXPECT_EQ(s.GetByteLength(), 1);
    s.ReplaceRange(0, 1, withNul);
    EXPECT_EQ(TextOf(s), "x");
    // Assigning the byte 0 is the one way a NUL enters the text.
    s.Assign('\0');
    EXPECT_EQ(s.GetByteLength(), 1);
    EXPECT_EQ(s.GetByteAt(0), '\0');
}

TEST(StringUTF8, EditsAtValidPositions) {
    struct Case {
        const char* name;
        std::function<void(CStringUTF8&)> edit;
        const char* expected;
    };
    // Positions and counts are in bytes. A count running past the end is clipped, and a position
    // equal to the length is valid.
    const Case cases[] = {
        {"erase clipped at the end", [](CStringUTF8& s) { s.Erase(1, 100); }, "a"},
        {"erase in the middle", [](CStringUTF8& s) { s.Erase(1, 1); }, "ac"},
        {"erase at the end", [](CStringUTF8& s) { s.Erase(3, 1); }, "abc"},
        {"insert in the middle", [](CStringUTF8& s) { s.Insert(1, "XY"); }, "aXYbc"},
        {"insert at the end", [](CStringUTF8& s) { s.Insert(3, "!"); }, "abc!"},
        {"replace range", [](CStringUTF8& s) { s.ReplaceRange(1, 1, "ZZ"); }, "aZZc"},
        {"replace range clipped", [](CStringUTF8& s) { s.ReplaceRange(2, 9, "Q"); }, "abQ"},
        {"clear", [](CStringUTF8& s) { s.Clear(); }, ""},
        {"assign byte", [](CStringUTF8& s) { s.Assign('z'); }, "z"},
        {"operator=", [](CStringUTF8& s) { s = "new"; }, "new"},
        {"operator+=", [](CStringUTF8& s) { s += "de"; }, "abcde"},
        {"append char", [](CStringUTF8& s) { s.AppendChar('d'); }, "abcd"},
    };
    for (const Case& c : cases) {
        CStringUTF8 s("abc");
        c.edit(s);
        EXPECT_EQ(TextOf(s), c.expected) << c.name;
    }
}

TEST(StringUTF8, PositionsBeyondTheEndThrowAndLeaveTheText) {
    // Positions beyond the length and negative ones throw std::out_of_range. Each case checks that
    // the text is unchanged afterwards.
    const std::function<void(CStringUTF8&)> edits[] = {
        [](CStringUTF8& s) { s.Erase(4, 1); },
        [](CStringUTF8& s) { s.Erase(-1, 1); },
        [](CStringUTF8& s) { s.Insert(4, "x"); },
        [](CStringUTF8& s) { s.Insert(-1, "x"); },
        [](CStringUTF8& s) { s.ReplaceRange(4, 0, "x"); },
    };
    for (const auto& edit : edits) {
        CStringUTF8 s("abc");
        try {
            edit(s);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid string position");
        }
        EXPECT_EQ(TextOf(s), "abc");
    }
}

// Every change resets the caches and then calls the hook once; the appends keep a
// complete index cache, and AppendRaw alone does not call the hook.
TEST(StringUTF8, ChangesResetCachesThenCallOnChanged) {
    struct Case {
        const char* name;
        std::function<void(StringProbe&)> edit;
        bool keepsIndex;
    };
    // With keepsIndex set, an append extends the offset cache from 3 to 4 characters. Every other
    // edit must leave it empty when the hook runs. Every edit resets both counts before the hook.
    const Case cases[] = {
        {"Assign text", [](StringProbe& s) { s.Assign("xy"); }, false},
        {"Assign std::string", [](StringProbe& s) { s.Assign(std::string("xy")); }, false},
        {"Assign byte", [](StringProbe& s) { s.Assign('x'); }, false},
        {"Clear", [](StringProbe& s) { s.Clear(); }, false},
        {"Erase", [](StringProbe& s) { s.Erase(0, 1); }, false},
        {"Insert", [](StringProbe& s) { s.Insert(0, "x"); }, false},
        {"ReplaceRange", [](StringProbe& s) { s.ReplaceRange(0, 1, "x"); }, false},
        {"MakeUpper", [](StringProbe& s) { s.MakeUpper(); }, false},
        {"MakeLower", [](StringProbe& s) { s.MakeLower(); }, false},
        {"ReplaceChar", [](StringProbe& s) { s.ReplaceChar('a', 'b'); }, false},
        {"ReplaceAll", [](StringProbe& s) { s.ReplaceAll("a", "b"); }, false},
        {"ReplaceFirst", [](StringProbe& s) { s.ReplaceFirst("a", "b"); }, false},
        {"TruncateToWidth", [](StringProbe& s) { s.TruncateToWidth(2); }, false},
        {"Format", [](StringProbe& s) { s.Format("%d", 5); }, false},
        {"Append", [](StringProbe& s) { s.Append("z"); }, true},
        {"Append std::string", [](StringProbe& s) { s.Append(std::string("z")); }, true},
        {"AppendChar", [](StringProbe& s) { s.AppendChar('z'); }, true},
        {"operator+=", [](StringProbe& s) { s += "z"; }, true},
    };
    for (const Case& c : cases) {
        StringProbe s("aあb");
        s.GetLength();
        ASSERT_EQ(s.CachedCharacters(), 3u);
        c.edit(s);
        EXPECT_EQ(s.changes, 1) << c.name;
        EXPECT_TRUE(s.countsResetAtChange) << c.name;
        if (c.keepsIndex) {
            EXPECT_EQ(s.CachedCharacters(), 4u) << c.name;
        } else {
            EXPECT_TRUE(s.cacheResetAtChange) << c.name;
        }
    }
    StringProbe raw("a");
    raw.GetLength();
    raw.AppendRaw("b");
    EXPECT_EQ(raw.changes, 0);
    // AppendRaw still drops the counts, so the next GetLength counts the new text.
    EXPECT_EQ(raw.CachedCharCount(), -1);
    EXPECT_EQ(raw.GetLength(), 2);
}

TEST(StringUTF8, FindIsByteWise) {
    struct Case {
        const char* text;
        std::string needle;
        int32_t find;
        int32_t reverseFind;
    };
    // Results are byte offsets. An empty needle gives 0 forward and the length in reverse. A
    // std::string needle is compared at full size, so "b\0" is not found in "ab".
    const Case cases[] = {
        {"abab", "b", 1, 3},
        {"abab", "ab", 0, 2},
        {"abc", "", 0, 3},
        {"abc", "abcd", -1, -1},
        {"abc", "x", -1, -1},
        // Byte-wise: a continuation byte of あ is found.
        {"aあ", "\x81", 2, 2},
        {"ab", std::string("b\0", 2), -1, -1},
    };
    for (const Case& c : cases) {
        CStringUTF8 s(c.text);
        EXPECT_EQ(s.Find(c.needle), c.find) << c.text << " / " << c.needle;
        EXPECT_EQ(s.ReverseFind(c.needle), c.reverseFind) << c.text << " / " << c.needle;
        // The char* overload must agree with a std::string built from the same C string.
        EXPECT_EQ(s.Find(c.needle.c_str()), s.Find(std::string(c.needle.c_str())));
    }
    CStringUTF8 s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.ReverseFind('x'), -1);
}

TEST(StringUTF8, EqualityIsExactAndFullSize) {
    CStringUTF8 s("ABC");
    // Equality is case-sensitive and compares the full size, so a trailing NUL or a missing letter
    // makes strings differ.
    EXPECT_TRUE(s.Equals("ABC"));
    EXPECT_TRUE(s == "ABC");
    EXPECT_FALSE(s.Equals("abc"));
    EXPECT_TRUE(s.NotEquals("abc"));
    EXPECT_TRUE(s != "abc");
    EXPECT_FALSE(s.Equals(std::string("ABC\0", 4)));
    EXPECT_TRUE(s.NotEquals(std::string("AB")));
    EXPECT_FALSE(s.Equals("ABCD"));
}

TEST(StringUTF8, OrderingIsUnsignedByteWise) {
    struct Case {
        const char* less;
        const char* greater;
    };
    // Bytes compare as unsigned: "B" (0x42) sorts before "a" (0x61), 0x7F before 0x80, and "z"
    // before any multi-byte character. A prefix sorts before the longer string.
    const Case cases[] = {
        {"B", "a"}, {"ab", "abc"}, {"", "a"}, {"\x7F", "\x80"}, {"z", "あ"}, {"Z9", "Za"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(CStringUTF8(c.less) < CStringUTF8(c.greater)) << c.less << " < " << c.greater;
        EXPECT_FALSE(CStringUTF8(c.greater) < CStringUTF8(c.less)) << c.greater;
    }
    EXPECT_FALSE(CStringUTF8("same") < CStringUTF8("same"));

    // Used as a map key, the same ordering puts "B" first.
    std::map<CStringUTF8, int> byName{{"b", 1}, {"a", 2}, {"B", 3}};
    std::string order;
    for (auto& entry : byName) {
        order += const_cast<CStringUTF8&>(entry.first).GetText();
    }
    EXPECT_EQ(order, "Bab");
}

TEST(StringUTF8, ConcatenationLeavesTheStringUnchanged) {
    CStringUTF8 s("ab");
    // Concat returns a std::string that keeps embedded NULs, unlike Append, and never changes `s`.
    // operator+ returns a new string instead.
    EXPECT_EQ(s.Concat(std::string("c\0d", 3)), std::string("abc\0d", 5));
    EXPECT_EQ(s.Concat("cd"), "abcd");
    EXPECT_EQ(s.Concat('!'), "ab!");
    CStringUTF8 joined = s + "\\update.sc";
    EXPECT_EQ(TextOf(joined), "ab\\update.sc");
    CStringUTF8 both = s + CStringUTF8("ゲーム");
    EXPECT_EQ(TextOf(both), "abゲーム");
    EXPECT_EQ(TextOf(s), "ab");
}

TEST(StringUTF8, ToBool) {
    // ToBool is true only for the exact text "1": no spaces, no leading zero and no words.
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"true", false}, {" 1", false}, {"01", false}, {"", false}, {"1 ", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CStringUTF8(text).ToBool(), expected) << '"' << text << '"';
    }
}

TEST(StringUTF8, ToIntFollowsStrtol) {
    struct Case {
        const char* text;
        int32_t base;
        int32_t expected;
    };
    // Parsing follows strtol and is clamped to the int32 range, so "2147483648" gives the maximum.
    // Base 10 stops "0x1A" at the 'x'. Base 0 reads a "0x" prefix as hexadecimal and a leading 0
    // as octal.
    const Case cases[] = {
        {"42abc", 10, 42},
        {"  -17", 10, -17},
        {"+8", 10, 8},
        {"abc", 10, 0},
        {"2147483647", 10, 2147483647},
        {"2147483648", 10, std::numeric_limits<int32_t>::max()},
        {"99999999999", 10, std::numeric_limits<int32_t>::max()},
        {"-2147483649", 10, std::numeric_limits<int32_t>::min()},
        {"0x1A", 10, 0},
        {"1A", 16, 26},
        {"0x1A", 0, 26},
        {"010", 0, 8},
        {"1.9", 10, 1},
    };
    for (const Case& c : cases) {
        CStringUTF8 s(c.text);
        EXPECT_EQ(s.ToInt(c.base), c.expected) << c.text;
        EXPECT_EQ(s.ToLong(c.base), c.expected) << c.text;
    }
    // ToInt64 clamps the same way at the int64 limits.
    EXPECT_EQ(CStringUTF8("12345678901").ToInt64(10), 12345678901LL);
    EXPECT_EQ(CStringUTF8("-9223372036854775809").ToInt64(10), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(CStringUTF8("9223372036854775808").ToInt64(10), std::numeric_limits<int64_t>::max());
}

TEST(StringUTF8, ToFloatAndToDoubleFollowStrtod) {
    struct Case {
        const char* text;
        double expected;
    };
    // Parsing follows strtod: leading spaces are skipped and parsing stops at the first byte that
    // cannot continue the number, so "1,5" reads as 1.
    const Case cases[] = {
        {"1.5", 1.5}, {"1,5", 1.0}, {" -2.25e2x", -225.0}, {"abc", 0.0}, {".5", 0.5},
    };
    for (const Case& c : cases) {
        CStringUTF8 s(c.text);
        EXPECT_FLOAT_EQ(s.ToFloat(), static_cast<float>(c.expected)) << c.text;
        EXPECT_DOUBLE_EQ(s.ToDouble(), c.expected) << c.text;
    }
    // ToFloat parses into a float, so 1e40 overflows to infinity even though a double could hold
    // it.
    EXPECT_TRUE(std::isinf(CStringUTF8("1e40").ToFloat()));
    EXPECT_TRUE(std::isinf(CStringUTF8("-1e400").ToDouble()));
    EXPECT_TRUE(std::isinf(CStringUTF8("inf").ToDouble()));
    EXPECT_TRUE(std::isnan(CStringUTF8("nan").ToDouble()));
}

TEST(StringUTF8, CaseMappingTouchesAsciiLettersOnly) {
    // Only ASCII letters change case. ß, the kana and Ä pass through unchanged. MakeUpper both
    // changes `s` and returns the new text.
    CStringUTF8 s("abcXYZ straße かな 123");
    EXPECT_EQ(s.MakeUpper(), "ABCXYZ STRAßE かな 123");
    EXPECT_EQ(TextOf(s), "ABCXYZ STRAßE かな 123");
    EXPECT_EQ(s.MakeLower(), "abcxyz straße かな 123");
    CStringUTF8 capitalUmlaut("Ä");
    EXPECT_EQ(capitalUmlaut.MakeLower(), "Ä");
}

TEST(StringUTF8, FormatGrowsItsBufferUntilTheTextFits) {
    // Lengths just under, at and over 1024 and 2048, plus 0 and 3000, must all come out whole,
    // both in the returned copy and in `s`.
    for (const size_t length : {0u, 1u, 1022u, 1023u, 1024u, 1025u, 2047u, 2048u, 3000u}) {
        const std::string expected(length, 'x');
        CStringUTF8 s;
        CStringUTF8 result = s.Format("%s", expected.c_str());
        EXPECT_EQ(result.GetByteLength(), static_cast<int32_t>(length));
        EXPECT_EQ(TextOf(s), expected) << length;
        EXPECT_EQ(TextOf(result), expected) << length;
    }
}

TEST(StringUTF8, FormatKeepsUtf8BytesAndResetsCaches) {
    // UTF-8 bytes pass through %s unchanged. "ダウンロード 3件 2.5" is 6+1+2+1+3 = 13 characters.
    StringProbe s("前の文字列");
    s.GetLength();
    CStringUTF8 result = s.Format("%s %d件 %.1f", "ダウンロード", 3, 2.5);
    EXPECT_EQ(TextOf(result), "ダウンロード 3件 2.5");
    EXPECT_EQ(s.CachedCharCount(), -1);
    EXPECT_EQ(s.GetLength(), 13);
}

TEST(StringUTF8, FormatRefusesWhatTheFormatterCannotWrite) {
    // In the "C" locale a wide character outside ASCII cannot be written as bytes. glibc's
    // formatter reports that as an error, which more room would never cure; mingw-w64's
    // writes nothing for it instead. Either way the call must end.
    const wchar_t hiragana[] = {0x3042, 0};
    // On failure the old text is expected to survive, with no partial output stored.
    CStringUTF8 s("unchanged");
#ifdef _WIN32
    EXPECT_EQ(s.Format("[%ls]", hiragana).ToStdString(), "[]");
#else
    EXPECT_THROW(s.Format("[%ls]", hiragana), std::invalid_argument);
    EXPECT_EQ(TextOf(s), "unchanged");
#endif
}

TEST(StringUTF8, WideTextLivesInTheStringsOwnCache) {
    CStringUTF8 a("Aあ");
    CStringUTF8 b("😀");
    // Each string returns a pointer into a wide buffer of its own, so two strings never share one.
    const wchar_t* wa = a.GetWideText();
    const wchar_t* wb = b.GetWideString();
    EXPECT_NE(wa, wb);
    EXPECT_EQ(Hex(std::wstring(wa)), Hex(Units({'A', 0x3042})));
    EXPECT_EQ(Hex(std::wstring(wb)), Hex(Units({0xD83D, 0xDE00})));
    // After Assign, the old pointer still shows the previous text. Callers must ask again after an
    // edit.
    a.Assign("x");
    EXPECT_EQ(Hex(std::wstring(wa)), Hex(Units({'A', 0x3042}))) << "only GetWideText refills";
    EXPECT_EQ(Hex(std::wstring(a.GetWideText())), Hex(Units({'x'})));
}

TEST(StringUTF8, ConversionsOfTheText) {
    CStringUTF8 s("セーブ～");
    // ToUtf16 matches ToWide, ToNarrow returns the UTF-8 text as it is, and FromWide converts its
    // argument without touching `s`.
    EXPECT_EQ(Hex(s.ToWide()), Hex(Units({0x30BB, 0x30FC, 0x30D6, 0xFF5E})));
    EXPECT_EQ(Hex(s.ToUtf16()), Hex(s.ToWide()));
    EXPECT_EQ(Hex(s.ToAnsi()), Hex("\x83\x5A\x81\x5B\x83\x75\x81\x60"));
    EXPECT_EQ(s.ToNarrow(), "セーブ～");
    EXPECT_EQ(s.FromWide(Units({0x3042})), "あ");
    EXPECT_EQ(TextOf(s), "セーブ～");
}

// CStringBase is never a complete object in the program; its own versions are
// placeholders that the UTF-8 class replaces.
TEST(StringUTF8, BaseClassPlaceholders) {
    // A bare base returns -1 for character size and width, and empty results for the UTF-16
    // conversions.
    CStringBase base;
    EXPECT_EQ(base.GetCharByteLength('a'), -1);
    EXPECT_EQ(base.IsWideChar("あ"), -1);
    EXPECT_TRUE(base.ToUtf16().empty());
    EXPECT_TRUE(base.FromWide(L"x").empty());
    // The base ToAnsi hands the stored bytes back unchanged, while its ToWide converts them, here
    // to one wide unit.
    base.Assign("\x82\xA0");
    EXPECT_EQ(base.ToAnsi(), "\x82\xA0");
    EXPECT_EQ(Hex(base.ToWide()), Hex(Units({0x3042})));
    EXPECT_EQ(base.AlwaysTrue(0), 1);
    EXPECT_EQ(base.GetLength(), 2) << "each byte one character, and no endless walk";
}

} // namespace
