// Checks the committed width table against the Unicode data file it was generated from,
// for every code point, so a wrong generator or a stale table cannot pass.
#include "text/EastAsianWidth.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

// One past U+10FFFF, the number of code points; DataFile keeps one flag for each.
constexpr char32_t kCodePoints = 0x110000;

// rangeCount counts the data lines read. The test compares it with the table's number of entries,
// one per line.
struct DataFile {
    size_t rangeCount = 0;
    std::vector<bool> wide = std::vector<bool>(kCodePoints, false);
};

// Independent of the generator on purpose: a plain reading of "first..last;class".
DataFile ReadDataFile() {
    const std::string path = VARNEL_UCD_DIR "/EastAsianWidth-13.0.0.txt";
    std::ifstream in(path);
    EXPECT_TRUE(in.is_open()) << path;
    DataFile data;
    // A match needs a hex code point at the start of the line, an optional "..last", then ';' and
    // a class. Comment lines and blank lines do not match and are skipped.
    const std::regex line(R"(^([0-9A-F]+)(?:\.\.([0-9A-F]+))?;(\w+))");
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (!std::regex_search(text, m, line)) {
            continue;
        }
        const auto first = static_cast<char32_t>(std::stoul(m[1], nullptr, 16));
        const auto last =
            m[2].matched ? static_cast<char32_t>(std::stoul(m[2], nullptr, 16)) : first;
        const std::string cls = m[3];
        for (char32_t cp = first; cp <= last; ++cp) {
            // Full, wide and ambiguous count as wide; every other class, and any code point the
            // file leaves out, stays false.
            data.wide[cp] = cls == "F" || cls == "W" || cls == "A";
        }
        ++data.rangeCount;
    }
    return data;
}

TEST(EastAsianWidth, AgreesWithTheDataFileForEveryCodePoint) {
    const DataFile data = ReadDataFile();
    // A fixed count of data lines fails at once if the file is missing or read wrongly. The table
    // must have just as many entries.
    ASSERT_EQ(data.rangeCount, 2478u);
    EXPECT_EQ(EastAsianWidthTable().size(), data.rangeCount);
    size_t mismatches = 0;
    for (char32_t cp = 0; cp < kCodePoints; ++cp) {
        if (IsWideCodePoint(cp) != data.wide[cp]) {
            // Only the first ten mismatches are reported, by code point; the total is checked
            // after the loop.
            if (++mismatches <= 10) {
                ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(cp);
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(EastAsianWidth, TableIsAscendingAndDisjoint) {
    const auto table = EastAsianWidthTable();
    ASSERT_FALSE(table.empty());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_LE(table[i].first, table[i].last) << i;
        if (i > 0) {
            EXPECT_GT(table[i].first, table[i - 1].last) << i;
        }
    }
}

// Past U+10FFFF, and at an unlisted surrogate or U+0378, the answer must be false.
TEST(EastAsianWidth, KnownClassesAndUnlistedCodePoints) {
    struct Case {
        char32_t codePoint;
        bool wide;
    };
    const Case cases[] = {
        {U'A', false},     {0x00A7, true},  {0x2026, true},    {0x25CB, true},
        {0x3042, true},    {0xFF71, false}, {0xFF5E, true},    {0xFFFD, true},
        {0x1F600, true},   {0xE000, true},  {0x10FFFD, true},  {0x0378, false},
        {0x10FFFF, false}, {0xD800, false}, {0x110000, false}, {0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWideCodePoint(c.codePoint), c.wide) << std::hex << uint32_t(c.codePoint);
    }
}

} // namespace
