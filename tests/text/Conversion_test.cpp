// The four conversions. The same expectations run natively (our own converters and iconv)
// and in the Windows build under Wine (MultiByteToWideChar / WideCharToMultiByte in code
// page 932), so passing both shows the two agree.
#include "text/Conversion.h"

#include <gtest/gtest.h>

#include "TextTestSupport.h"

using text_test::Hex;
using text_test::RunningUnderWine;
using text_test::Units;

namespace {

// One UTF-8 input and the UTF-16 units it must become. wineLosesTail defaults to false, so only
// the cases that set it are skipped under Wine; the rest run everywhere.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::wstring wide;
    bool wineLosesTail = false;
};

// A four-byte sequence above U+FFFF comes out as two UTF-16 units: F0 9F 98 80 gives the pair D83D
// DE00. The last code point gives DBFF DFFF. U+FFFF is a noncharacter but still decodes. The NUL
// case hands over all five bytes, and only "ab" comes back, so conversion ends at the first zero
// byte rather than at the string's size.
TEST(Conversion, Utf8ToWideWellFormed) {
    const Utf8Case cases[] = {
        {"empty", "", Units({})},
        {"ascii and hiragana", "A\xE3\x81\x82", Units({0x41, 0x3042})},
        {"two-byte", "\xC2\x80\xDF\xBF", Units({0x80, 0x7FF})},
        {"emoji as surrogate pair", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
        {"last code point", "\xF4\x8F\xBF\xBF", Units({0xDBFF, 0xDFFF})},
        {"noncharacter U+FFFF", "\xEF\xBF\xBF", Units({0xFFFF})},
        {"stops at NUL", std::string("ab\0cd", 5), Units({'a', 'b'})},
    };
    // Both sides go through Hex, and the case name follows, so a failure names the case it comes
    // from.
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(Hex(Utf8ToWide(c.utf8)), Hex(c.wide)) << c.name;
    }
}

// A valid lead byte whose sequence is cut off gives one U+FFFD, and the byte that cut it is read
// afresh: E3 41 gives FFFD then 'A'. A complete sequence whose second byte puts the value out of
// range (E0 80, ED A0, F4 90) gives one FFFD for those two bytes and one for each byte after them,
// so E0 80 80 gives two and F0 80 80 80 gives three. Bytes C0, C1, F5 and above, and stray
// continuations each give one FFFD.
TEST(Conversion, Utf8ToWideReplacesIllFormedInput) {
    const Utf8Case cases[] = {
        {"lone lead byte", "\xE3", Units({0xFFFD}), true},
        {"lead byte cut off after one", "\xE3\x81", Units({0xFFFD})},
        {"lead byte then ascii", "\xE3\x41", Units({0xFFFD, 0x41})},
        {"truncated then ascii", "\xE3\x81\x41", Units({0xFFFD, 0x41})},
        {"truncated then character", "\xE3\xE3\x81\x82", Units({0xFFFD, 0x3042})},
        {"character then cut-off lead", "\xE3\x81\x82\xE3", Units({0x3042, 0xFFFD}), true},
        {"four-byte cut off", "\xF0\x9F\x98", Units({0xFFFD})},
        {"four-byte cut off then ascii", "\xF0\x9F\x98\x41", Units({0xFFFD, 0x41})},
        {"four-byte lead short by two", "\xF0\x9F", Units({0xFFFD}), true},
        {"four-byte lead then ascii", "\xF0\x41", Units({0xFFFD, 0x41}), true},
        {"two-byte lead alone", "\xC2", Units({0xFFFD})},
        {"two-byte lead before a good pair", "\xC2\xC2\x80", Units({0xFFFD, 0x80})},
        {"stray continuation", "\x80", Units({0xFFFD})},
        {"two stray continuations", "\xBF\x80", Units({0xFFFD, 0xFFFD})},
        {"byte FF", "\xFF", Units({0xFFFD})},
        {"overlong C0", "\xC0\x80", Units({0xFFFD, 0xFFFD})},
        {"overlong C1", "\xC1\xBF", Units({0xFFFD, 0xFFFD})},
        {"overlong three-byte", "\xE0\x80\x80", Units({0xFFFD, 0xFFFD})},
        {"overlong three-byte high", "\xE0\x9F\xBF", Units({0xFFFD, 0xFFFD})},
        {"overlong then ascii", "\xE0\x80\x41", Units({0xFFFD, 0x41})},
        {"overlong four-byte", "\xF0\x80\x80\x80", Units({0xFFFD, 0xFFFD, 0xFFFD})},
        {"encoded high surrogate", "\xED\xA0\x80", Units({0xFFFD, 0xFFFD})},
        {"encoded low surrogate", "\xED\xBF\xBF", Units({0xFFFD, 0xFFFD})},
        {"encoded surrogate pair", "a\xED\xA0\x80\xED\xB0\x80",
         Units({'a', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", Units({0xFFFD, 0xFFFD, 0xFFFD})},
        {"lead F5", "\xF5\x80\x80\x80", Units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"five-byte form", "\xF8\x88\x80\x80\x80", Units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"bad third byte", "\xE1\x80\xC0", Units({0xFFFD, 0xFFFD})},
    };
    // Asked once for the whole table; under Wine only the marked cases are left out, and every
    // other expectation is still checked there.
    const bool wine = RunningUnderWine();
    for (const Utf8Case& c : cases) {
        if (wine && c.wineLosesTail) {
            continue;
        }
        EXPECT_EQ(Hex(Utf8ToWide(c.utf8)), Hex(c.wide)) << c.name;
    }
}

// A surrogate without its partner becomes EF BF BD, the UTF-8 form of U+FFFD, one per unit. A high
// surrogate followed by 'A' gives the replacement and then keeps the 'A'. A pair in the wrong
// order gives two replacements. As with decoding, a zero unit ends the conversion.
TEST(Conversion, WideToUtf8) {
    struct Case {
        const char* name;
        std::wstring wide;
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", Units({}), ""},
        {"ascii and hiragana", Units({0x41, 0x3042}), "A\xE3\x81\x82"},
        {"surrogate pair", Units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
        {"lone high surrogate", Units({0xD800}), "\xEF\xBF\xBD"},
        {"lone low surrogate", Units({0xDC00}), "\xEF\xBF\xBD"},
        {"pair in the wrong order", Units({0xDC00, 0xD800}), "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"high surrogate then ascii", Units({0xD83D, 0x41}), "\xEF\xBF\xBD\x41"},
        {"stops at NUL", Units({'a', 0, 'b'}), "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(WideToUtf8(c.wide)), Hex(c.utf8)) << c.name;
    }
}

// Each text goes to UTF-16 and back and must match byte for byte: halfwidth katakana, a path with
// backslashes and spaces, and an emoji that needs a surrogate pair.
TEST(Conversion, Utf8RoundTripKeepsJapaneseAndEmoji) {
    const std::string texts[] = {
        "セーブデータ～バックアップ",
        "C:\\Program Files (x86)\\ゲーム\\ｾｰﾌﾞ.dat",
        "絵文字😀と∥－￠£¬",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(WideToUtf8(Utf8ToWide(text)), text);
    }
}

// The ANSI tests below depend on this. The non-Windows test that switches to 1252 sets 932 back
// before it ends.
TEST(Conversion, AnsiCodePageIsJapanese) {
    EXPECT_EQ(GetAnsiCodePage(), 932u);
}

// Code page 932 as Windows has it. Where Microsoft's table differs from JIS Shift_JIS,
// the Microsoft mapping is the one the players' machines use.
TEST(Conversion, AnsiRoundTripsCodePage932Characters) {
    // Each pair is checked in both directions, so every listed mapping must be one-to-one. U+FF5E
    // becomes 81 60, and 81 60 must come back as U+FF5E. The single bytes 80, A0, FD and FF,
    // marked Windows-only by their names, round-trip through the units given with them.
    struct Case {
        const char* name;
        std::wstring wide;
        std::string ansi;
    };
    const Case cases[] = {
        {"empty", Units({}), ""},
        {"ascii", Units({'a', '\\', '~'}), "a\\~"},
        {"hiragana", Units({0x3042}), "\x82\xA0"},
        {"halfwidth katakana", Units({0xFF71}), "\xB1"},
        {"fullwidth tilde (wave dash in Shift_JIS)", Units({0xFF5E}), "\x81\x60"},
        {"parallel to", Units({0x2225}), "\x81\x61"},
        {"fullwidth hyphen-minus", Units({0xFF0D}), "\x81\x7C"},
        {"fullwidth cent", Units({0xFFE0}), "\x81\x91"},
        {"fullwidth pound", Units({0xFFE1}), "\x81\x92"},
        {"fullwidth not", Units({0xFFE2}), "\x81\xCA"},
        {"fullwidth reverse solidus", Units({0xFF3C}), "\x81\x5F"},
        {"NEC row 13", Units({0x2460}), "\x87\x40"},
        {"IBM extension", Units({0x2170}), "\xFA\x40"},
        {"user-defined area", Units({0xE000}), "\xF0\x40"},
        {"Windows-only byte 80", Units({0x80}), "\x80"},
        {"Windows-only byte A0", Units({0xF8F0}), "\xA0"},
        {"Windows-only byte FD", Units({0xF8F1}), "\xFD"},
        {"Windows-only byte FF", Units({0xF8F3}), "\xFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(WideToAnsi(c.wide)), Hex(c.ansi)) << c.name;
        EXPECT_EQ(Hex(AnsiToWide(c.ansi)), Hex(c.wide)) << c.name;
    }
}

// Each name goes UTF-8 to wide to ANSI and back. This passes only if every character in it has a
// code page 932 mapping that returns to the same unit.
TEST(Conversion, AnsiRoundTripsJapaneseNames) {
    // ～ is U+FF5E, the character a Japanese keyboard types for the wave dash.
    const char* names[] = {
        "セーブデータ～１.dat", "体験版∥製品版", "ＢＧＭ－０１.ogg",
        "価格￠￡￢.txt",       "ｾｰﾌﾞﾃﾞｰﾀ.dat",  "表示＼ソ.ini",
    };
    for (const char* name : names) {
        const std::wstring wide = Utf8ToWide(name);
        const std::string ansi = WideToAnsi(wide);
        EXPECT_EQ(Hex(AnsiToWide(ansi)), Hex(wide)) << name;
        // Compared with the original UTF-8 bytes, so a character that changed on the way is caught
        // even if the wide comparison were to pass.
        EXPECT_EQ(WideToUtf8(AnsiToWide(ansi)), name);
    }
}

TEST(Conversion, WideToAnsiReplacesWhatCodePage932Lacks) {
    struct Case {
        const char* name;
        std::wstring wide;
        std::string ansi;
    };
    const Case cases[] = {
        // The JIS mappings of 8160, 8161 and 817C are not in Microsoft's table.
        {"wave dash", Units({0x301C}), "?"},
        {"double vertical line", Units({0x2016}), "?"},
        {"minus sign", Units({0x2212}), "?"},
        {"thai letter", Units({0x0E01}), "?"},
        {"replacement character", Units({0xFFFD}), "?"},
        {"emoji, one per unit", Units({0xD83D, 0xDE00}), "??"},
        {"lone surrogate", Units({0xD83D}), "?"},
        {"between letters", Units({'a', 0x0E01, 'b'}), "a?b"},
        // Best fits that Windows and iconv share.
        {"cent sign", Units({0x00A2}), "\x81\x91"},
        {"yen sign", Units({0x00A5}), "\x5C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(WideToAnsi(c.wide)), Hex(c.ansi)) << c.name;
    }
}

// Each undefined or incomplete sequence becomes the one unit 0x30FB. A lead byte takes the
// following byte even when that byte cannot be a trail: 82 20 gives one 0x30FB and then 'z', so
// the space is lost. In the NUL case 82 A0 gives U+3042 and the bytes after the zero are never
// read.
TEST(Conversion, AnsiToWideReplacesUndefinedBytes) {
    struct Case {
        const char* name;
        std::string ansi;
        std::wstring wide;
    };
    const Case cases[] = {
        {"lead byte at the end", "\x82", Units({0x30FB})},
        {"ascii then lead byte at the end", "a\x82", Units({'a', 0x30FB})},
        {"lead byte takes the next byte", "\x82\x20z", Units({0x30FB, 'z'})},
        {"unassigned pair", "\x85\x40", Units({0x30FB})},
        {"trail byte 7F", "\x81\x7F", Units({0x30FB})},
        {"stops at NUL", std::string("\x82\xA0\0\x82\xA2", 5), Units({0x3042})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(AnsiToWide(c.ansi)), Hex(c.wide)) << c.name;
    }
}

// Names read in a code page that a package declares, whatever the system's is.
TEST(Conversion, CodePageToWideSaysWhetherEveryByteWasACharacter) {
    // The same conversion in a code page named by the caller. exact reports whether every byte
    // sequence was a character. The Latin and UTF-8 cases show that the page passed in is the one
    // used, not the process's.
    struct Case {
        const char* name;
        unsigned codePage;
        std::string bytes;
        std::wstring wide;
        bool exact;
    };
    const Case cases[] = {
        {"Japanese in 932", 932, "\x83\x5E\x83\x43\x83\x67\x83\x8B.png",
         Units({0x30BF, 0x30A4, 0x30C8, 0x30EB, '.', 'p', 'n', 'g'}), true},
        {"ASCII in 932", 932, "readme.txt", L"readme.txt", true},
        {"nothing", 932, "", L"", true},
        {"Latin in 1252", 1252, "caf\xE9", Units({'c', 'a', 'f', 0xE9}), true},
        {"UTF-8", 65001, "\xE3\x81\x82", Units({0x3042}), true},
        {"unassigned pair in 932", 932, "a\x85\x40", Units({'a', 0x30FB}), false},
        {"lead byte at the end in 932", 932, "a\x82", Units({'a', 0x30FB}), false},
        {"ill-formed UTF-8", 65001, "a\xFF", Units({'a', 0xFFFD}), false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a converter that never writes exact
        // cannot pass.
        bool exact = !c.exact;
        EXPECT_EQ(Hex(CodePageToWide(c.codePage, c.bytes, exact)), Hex(c.wide)) << c.name;
        EXPECT_EQ(exact, c.exact) << c.name;
    }
    // Set to true for the same reason, so the false below must come from the call.
    bool exact = true;
    CodePageToWide(99999, "abc", exact);
    EXPECT_FALSE(exact) << "a code page the system does not know";
}

#ifndef _WIN32
// Only where the process chooses its code page; Windows takes it from the installation.
TEST(Conversion, AnsiCodePageIsASettingOfTheProcess) {
    // Outside Windows the process's code page can be switched. Under 1252, U+00E9 is byte E9 and
    // U+20AC is byte 80, both ways.
    ASSERT_TRUE(SetAnsiCodePage(1252));
    EXPECT_EQ(GetAnsiCodePage(), 1252u);
    EXPECT_EQ(Hex(WideToAnsi(Units({0xE9, 0x20AC}))), Hex("\xE9\x80"));
    EXPECT_EQ(Hex(AnsiToWide("\xE9\x80")), Hex(Units({0xE9, 0x20AC})));
    // A code page that cannot be loaded is refused, and the earlier setting stays, as the next
    // line shows.
    EXPECT_FALSE(SetAnsiCodePage(99999));
    EXPECT_EQ(GetAnsiCodePage(), 1252u);
    // Puts 932 back, so the process is left in the code page the other conversion tests expect.
    ASSERT_TRUE(SetAnsiCodePage(932));
    EXPECT_EQ(Hex(WideToAnsi(Units({0x3042}))), Hex("\x82\xA0"));
}
#else
// On Windows the call reports failure and the installation's code page stays in force.
TEST(Conversion, AnsiCodePageCannotBeChangedOnWindows) {
    EXPECT_FALSE(SetAnsiCodePage(1252));
    EXPECT_EQ(GetAnsiCodePage(), 932u);
}
#endif

} // namespace
