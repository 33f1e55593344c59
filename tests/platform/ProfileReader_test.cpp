// The profile-file rules: the pure reader, and the platform's reader on real files (our
// own reader on Linux, GetPrivateProfileStringW under Wine: the same table for both).
#include "platform/NativePlatform.h"
#include "platform/ProfileReader.h"
#include "support/ScratchFolder.h"
#include "text/Conversion.h"

#include <gtest/gtest.h>

namespace {

// name labels the case, text is the decoded file, key is looked up in section UPDATE, and expected
// is the result when "dflt" is the default.
struct LookupCase {
    const char* name;
    std::wstring text;
    const wchar_t* key;
    std::wstring expected;
};

TEST(ProfileReader, FindsValuesByTheProfileRules) {
    // Cases worth noting: the first of repeated keys wins, a key before any section or under
    // another section is not found, and an empty value is returned as "" rather than the default.
    const LookupCase cases[] = {
        {"crlf lines", L"[UPDATE]\r\nMUTEX=abc\r\nTITLE=t\r\n", L"MUTEX", L"abc"},
        {"lf lines", L"[UPDATE]\nMUTEX=abc\nTITLE=t", L"TITLE", L"t"},
        {"names ignore case", L"[update]\nmutex=abc\n", L"MUTEX", L"abc"},
        {"blanks around key and value", L"[UPDATE]\n  MUTEX \t=  a b \t\n", L"MUTEX", L"a b"},
        {"one pair of double quotes", L"[UPDATE]\nMUTEX=\" x \"\n", L"MUTEX", L" x "},
        {"one pair of single quotes", L"[UPDATE]\nMUTEX='x'\n", L"MUTEX", L"x"},
        {"only the outer pair", L"[UPDATE]\nMUTEX=\"a\" b \"c\"\n", L"MUTEX", L"a\" b \"c"},
        {"unmatched quote stays", L"[UPDATE]\nMUTEX=\"abc\n", L"MUTEX", L"\"abc"},
        {"equals sign inside value", L"[UPDATE]\nMUTEX=a=b\n", L"MUTEX", L"a=b"},
        {"first of repeated keys", L"[UPDATE]\nMUTEX=one\nMUTEX=two\n", L"MUTEX", L"one"},
        {"other section's key", L"[OTHER]\nMUTEX=x\n[UPDATE]\nTITLE=t\n", L"MUTEX", L"dflt"},
        {"key before any section", L"MUTEX=x\n[UPDATE]\nTITLE=t\n", L"MUTEX", L"dflt"},
        {"section missing", L"[UPDATES]\nMUTEX=x\n", L"MUTEX", L"dflt"},
        {"empty value is not the default", L"[UPDATE]\nMUTEX=\n", L"MUTEX", L""},
        {"empty file", L"", L"MUTEX", L"dflt"},
    };
    for (const LookupCase& c : cases) {
        // Every case reads section UPDATE with "dflt" as the default, so "dflt" in the table means
        // not found.
        EXPECT_EQ(FindProfileString(c.text, L"UPDATE", c.key, L"dflt"), c.expected) << c.name;
    }
}

TEST(ProfileReader, CutsValuesAt4095Units) {
    const std::wstring longValue(5000, L'v');
    // 5000 units come back as the first 4095.
    const std::wstring value =
        FindProfileString(L"[UPDATE]\nTITLE=" + longValue + L"\n", L"UPDATE", L"TITLE", L"");
    EXPECT_EQ(value, std::wstring(4095, L'v'));
    const std::wstring exact(4095, L'w');
    // A value of exactly 4095 units with no newline after it comes back whole, so the cut applies
    // only past that length.
    EXPECT_EQ(FindProfileString(L"[UPDATE]\nTITLE=" + exact, L"UPDATE", L"TITLE", L""), exact);
}

TEST(ProfileReader, DecodesByTheByteOrderMark) {
    EXPECT_EQ(DecodeProfileText(Utf16LeWithBom(L"[A]\nk=ゲーム")), L"[A]\nk=ゲーム");
    // CP932 trail bytes include '[' (0x5B) and '\' (0x5C): decoding comes before parsing.
    EXPECT_EQ(DecodeProfileText("k=\x83\x51\x81\x5B\x83\x80\x95\x5C"), L"k=ゲーム表");
    // A UTF-16 text without its mark is not recognised as one.
    EXPECT_NE(DecodeProfileText(std::string("[\0A\0]\0", 6)), L"[A]");
}

// --- the platform's reader on files ----------------------------------------------------------

class ProfileFile : public ::testing::Test {
protected:
    // Writes the bytes to update.sc in the scratch folder, replacing what was there, and returns
    // the path in wide form for the platform reader.
    std::wstring Write(const std::string& bytes) {
        const auto path = m_folder.Path() / "update.sc";
        WriteFileBytes(path, bytes);
        return Utf8ToWide(Utf8Of(path));
    }
    // Asks the platform reader with "dflt" as the default and section UPDATE unless another is
    // given.
    std::wstring Read(const std::wstring& file, const wchar_t* key,
                      const wchar_t* section = L"UPDATE") {
        return m_platform.ReadProfileString(section, key, L"dflt", file);
    }

    CScratchFolder m_folder;
    CNativePlatform m_platform;
};

TEST_F(ProfileFile, ReadsUtf16WithByteOrderMark) {
    const std::wstring file =
        Write(Utf16LeWithBom(L"[UPDATE]\r\nMUTEX=Game_Mutex\r\nTITLE=ゲーム表示\r\n"));
    EXPECT_EQ(Read(file, L"MUTEX"), L"Game_Mutex");
    EXPECT_EQ(Read(file, L"TITLE"), L"ゲーム表示");
}

TEST_F(ProfileFile, ReadsOtherFilesInTheAnsiCodePage) {
    // The check depends on the process's ANSI code page. The assertion stops the test if the code
    // page differs, so a wrong code page does not show up as a decoding mismatch.
    ASSERT_EQ(GetAnsiCodePage(), 932u) << "the tests run in code page 932";
    const std::wstring file =
        Write("[UPDATE]\r\nTITLE=\x83\x51\x81\x5B\x83\x80\x95\x5C\x8E\xA6\r\n");
    // The file has no byte order mark, so its bytes are read in the ANSI code page.
    EXPECT_EQ(Read(file, L"TITLE"), L"ゲーム表示");
}

TEST_F(ProfileFile, MatchesNamesWithoutRegardToCase) {
    const std::wstring file = Write(Utf16LeWithBom(L"[Update]\r\nMutex=m\r\n"));
    EXPECT_EQ(Read(file, L"MUTEX", L"UPDATE"), L"m");
    EXPECT_EQ(Read(file, L"mutex", L"update"), L"m");
}

TEST_F(ProfileFile, TrimsBlanksAndOnePairOfQuotes) {
    const std::wstring file = Write(Utf16LeWithBom(L"[UPDATE]\r\nTITLE =  \" a b \"  \r\n"));
    // Blanks around the key and outside the quotes are dropped, then one pair of quotes, and the
    // blanks inside the quotes stay.
    EXPECT_EQ(Read(file, L"TITLE"), L" a b ");
}

TEST_F(ProfileFile, CutsLongValuesAt4095Units) {
    const std::wstring file =
        Write(Utf16LeWithBom(L"[UPDATE]\r\nTITLE=" + std::wstring(5000, L'x') + L"\r\n"));
    EXPECT_EQ(Read(file, L"TITLE"), std::wstring(4095, L'x'));
}

TEST_F(ProfileFile, MissingFileOrKeyGivesTheDefault) {
    const std::wstring file = Write(Utf16LeWithBom(L"[UPDATE]\r\nTITLE=t\r\n"));
    // A missing key, a missing section and a missing file all give the default.
    EXPECT_EQ(Read(file, L"MUTEX"), L"dflt");
    EXPECT_EQ(Read(file, L"TITLE", L"OTHER"), L"dflt");
    const std::wstring missing = Utf8ToWide(Utf8Of(m_folder.Path() / "absent.sc"));
    EXPECT_EQ(Read(missing, L"TITLE"), L"dflt");
}

} // namespace
