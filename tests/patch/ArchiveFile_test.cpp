/*
 * Drives CArchiveFile::OpenArchive over update.dat files written into a scratch folder, then
 * inspects the entry list, the name index and the file position it leaves behind. The bytes come
 * from the ArchiveTestFiles.h helpers or are spelled out by hand: a little-endian size word, then
 * a block of records whose names are scrambled and whose extra, size and offset words are
 * big-endian. A refusal arrives as a thrown CMultiString, and the tests tell the failing stage
 * apart by its text. Later tests cover file-name cutting, the first-entry-wins index, extent
 * checks against the file length and entries drawn from a memory resource handed to the archive.
 */
#include "patch/ArchiveFile.h"

#include "patch/ArchiveTestFiles.h"
#include "support/CountingResource.h"
#include "support/ScratchFolder.h"
#include "text/Conversion.h"
#include "text/MultiString.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Expected refusal texts, compared byte for byte: the first when the size word cannot be read, the
// second when the header block cannot be read or parsed, the third when memory for the entries
// cannot be had.
constexpr const char* kHeaderSizeMessage = "Archive Header Size が読み込めません";
constexpr const char* kHeaderMessage = "Archive Header が読み込みに失敗しました";
constexpr const char* kEntryMessage = "Archive Object が作成出来ません";

// Each test gets its own scratch folder and archive; tests that loop over cases build a fresh
// CArchiveFile per case instead of reusing m_archive.
class ArchiveFileTest : public ::testing::Test {
protected:
    // Opens `bytes` as update.dat; the thrown message, if any, lands in `thrown`.
    bool Open(const std::string& bytes) {
        WriteFileBytes(m_file, bytes);
        try {
            // A plain false return leaves `thrown` empty, so a refusal and a quiet failure stay
            // distinguishable.
            return m_archive.OpenArchive(m_path);
        } catch (CMultiString& refusal) {
            thrown = refusal.m_strText.GetText();
            return false;
        }
    }

    // at() rather than [] so asking for an entry past the end throws instead of reading outside
    // the vector.
    std::string FileNameOf(size_t index) {
        return m_archive.m_entries.at(index)->fileName.GetText();
    }

    CScratchFolder m_folder;
    // Declaration order matters: m_file is built from m_folder and m_path from m_file, and members
    // are initialised in the order they are declared.
    std::filesystem::path m_file = m_folder.Path() / "update.dat";
    std::string m_path = Utf8Of(m_file);
    CArchiveFile m_archive;
    // Empty until Open catches a refusal; nothing resets it between calls of Open.
    std::optional<std::string> thrown;
};

TEST_F(ArchiveFileTest, WorkedExampleGivesOneEntryAndItsData) {
    // Size word 0x10 little-endian: 16 header bytes, one record of 1 + 3 + 12. Each name byte is
    // lowered by its distance to the end (0x61 - 3 = 0x5E, 0x62 - 2 = 0x60, 0x63 - 1 = 0x62); then
    // come extra 0, size 5 and offset 0x14, big-endian. 0x14 = 20 is 4 + 16, where "hello" begins.
    const std::string bytes = std::string("\x10\x00\x00\x00", 4) +
                              std::string("\x03\x5E\x60\x62\x00\x00\x00\x00", 8) +
                              std::string("\x00\x00\x00\x05\x00\x00\x00\x14", 8) + "hello";
    ASSERT_TRUE(Open(bytes));
    ASSERT_EQ(m_archive.m_entries.size(), 1u);
    CArchiveEntry& entry = *m_archive.m_entries[0];
    EXPECT_EQ(entry.nameLength, 3);
    EXPECT_EQ(entry.rawName, "abc");
    EXPECT_EQ(entry.extra, 0u);
    EXPECT_EQ(entry.size, 5u);
    EXPECT_EQ(entry.offset, 0x14u);
    EXPECT_EQ(FileNameOf(0), "abc");
    // FindEntry takes the cut file name and returns the entry object itself, not a copy.
    EXPECT_EQ(m_archive.FindEntry("abc"), &entry);

    // Open, and positioned just behind the header block.
    EXPECT_EQ(m_archive.Seek(0, CFile::current), 0x14u);
    char data[8] = {};
    // Eight bytes are asked for but only five remain after offset 20, so Read returns the short
    // count.
    EXPECT_EQ(m_archive.Read(data, sizeof data), 5u);
    EXPECT_EQ(std::string(data, 5), "hello");
    // 20 + 5 = 25 is the file length, so the entry ends exactly at the end and counts as inside.
    EXPECT_EQ(m_archive.FindEntryOutside(), nullptr);
}

TEST_F(ArchiveFileTest, ZeroSizeWordOpensWithoutEntries) {
    // A size word of 0 means an empty header block; the bytes after it are not parsed and nothing
    // is thrown.
    EXPECT_TRUE(Open(std::string(4, '\0') + "anything after it"));
    EXPECT_TRUE(m_archive.m_entries.empty());
    EXPECT_TRUE(m_archive.m_entryMap.empty());
    EXPECT_FALSE(thrown);
}

TEST_F(ArchiveFileTest, MissingFileIsFalseWithoutException) {
    // Called directly, not through Open: a missing file must be reported by the return value, and
    // a thrown refusal would escape uncaught and fail the test.
    EXPECT_FALSE(m_archive.OpenArchive(m_folder.Text("no-such-file.dat")));
    EXPECT_FALSE(m_archive.IsOpen());
}

TEST_F(ArchiveFileTest, SizeWordShorterThanFourBytesIsRefused) {
    // Zero, one and three bytes: lengths short of a full size word, each expected to meet the
    // first message.
    for (const std::string& bytes :
         {std::string(), std::string("\x10", 1), std::string("\x10\x00\x00", 3)}) {
        // A fresh archive per case, so entries from one case cannot carry into the next.
        CArchiveFile archive;
        WriteFileBytes(m_file, bytes);
        try {
            archive.OpenArchive(m_path);
            // Reached only when OpenArchive returns, with either result, instead of throwing.
            ADD_FAILURE() << bytes.size() << " bytes opened";
        } catch (CMultiString& refusal) {
            EXPECT_STREQ(refusal.m_strText.GetText(), kHeaderSizeMessage) << bytes.size();
        }
    }
}

TEST_F(ArchiveFileTest, DamagedHeadersAreRefusedWithTheHeaderMessage) {
    // A valid 18-byte record (1 length byte + 5 name bytes + 12); each case damages the size word
    // or the block around it.
    const std::string good = TestRecord("a.txt", 0, 1, 0);
    // Cases: 0xFFFFFFFF plus the 4-byte size word overflows 32 bits yet must still be refused;
    // size 19 with 18 bytes present; a 32-byte name claimed inside a 5-byte block, with file bytes
    // beyond it, so the block end and not the file end must stop it; a two-zero tail that parses
    // as an empty name still needing 12 bytes; and 13 bytes where a 5-byte name needs 18.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"size larger than the file", LittleEndian32(1000) + good},
        {"size near 4 GiB", LittleEndian32(0xFFFFFFFF) + good},
        {"block one byte short", LittleEndian32(uint32_t(good.size() + 1)) + good},
        {"name runs past the block", LittleEndian32(5) + "\x20" + "abcd" + std::string(40, 'x')},
        {"last record cut short", TestHeader(good + good.substr(0, 10)) + "data"},
        {"block not on a record boundary", TestHeader(good + std::string(2, '\0')) + "data"},
        {"only fixed words, no room for the name",
         TestHeader(std::string("\x05") + std::string(12, '\0'))},
    };
    for (const auto& c : cases) {
        CArchiveFile archive;
        WriteFileBytes(m_file, c.bytes);
        try {
            archive.OpenArchive(m_path);
            ADD_FAILURE() << c.what << ": opened";
        } catch (CMultiString& refusal) {
            EXPECT_STREQ(refusal.m_strText.GetText(), kHeaderMessage) << c.what;
        }
    }
}

TEST_F(ArchiveFileTest, EntriesBeforeADamagedRecordStayInTheObject) {
    const std::string first = TestRecord("first.bin", 0, 0, 4);
    // The last record claims a 9-byte name with only 2 bytes left in the block; the 22-byte first
    // record, already parsed, stays in m_entries after the throw.
    EXPECT_FALSE(Open(TestHeader(first + "\x09" + "xy")));
    EXPECT_EQ(thrown, kHeaderMessage);
    ASSERT_EQ(m_archive.m_entries.size(), 1u);
    EXPECT_EQ(FileNameOf(0), "first.bin");
}

TEST_F(ArchiveFileTest, EmptyNameGivesEmptyRawNameAndFileName) {
    // A zero-length name makes a 13-byte record of the length byte and three words, and it is
    // accepted.
    ASSERT_TRUE(Open(TestHeader(TestRecord("", 0, 0, 17))));
    ASSERT_EQ(m_archive.m_entries.size(), 1u);
    EXPECT_EQ(m_archive.m_entries[0]->nameLength, 0);
    EXPECT_EQ(m_archive.m_entries[0]->rawName, "");
    EXPECT_EQ(FileNameOf(0), "");
}

TEST_F(ArchiveFileTest, FoldersAndDrivesAreDroppedAndTheFirstNameWins) {
    ASSERT_TRUE(
        Open(TestHeader(TestRecord("sub\\a.txt", 1, 0, 4) + TestRecord("a.txt", 2, 0, 4) +
                        TestRecord("C:a.txt", 3, 0, 4) + TestRecord("x/y/b.txt", 4, 0, 4))));
    ASSERT_EQ(m_archive.m_entries.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(FileNameOf(i), "a.txt") << i;
    }
    EXPECT_EQ(FileNameOf(3), "b.txt");
    // rawName keeps the folder; only fileName is cut.
    EXPECT_EQ(m_archive.m_entries[0]->rawName, "sub\\a.txt");
    // Four entries, two distinct file names: the later a.txt entries do not replace the first in
    // the index.
    EXPECT_EQ(m_archive.m_entryMap.size(), 2u);
    EXPECT_EQ(m_archive.FindEntry("a.txt"), m_archive.m_entries[0]);
    EXPECT_EQ(m_archive.FindEntry("b.txt"), m_archive.m_entries[3]);
    EXPECT_EQ(m_archive.FindEntry("c.txt"), nullptr);
}

// Plain ASCII names are cut without the string type's path splitting; the result must be
// the same. The names are out of order, and some repeat, for the index as well.
TEST_F(ArchiveFileTest, AsciiNamesAreCutAsGetFileNameCutsThem) {
    // The last name is 255 bytes, the most one length byte can give. "z.txt" appears twice, so one
    // FindEntry must reach back to entry 0.
    const std::vector<std::string> names = {"z.txt",
                                            "C:",
                                            "C:\\",
                                            "a:b\\c.dat",
                                            "..\\up.txt",
                                            "dir\\",
                                            ".hidden",
                                            "a.b.c",
                                            "\\\\srv\\share\\f",
                                            "x/",
                                            "mixed/sep\\m.bin",
                                            "trailing.",
                                            "1:",
                                            ":colon",
                                            "z.txt",
                                            "sub/z.txt",
                                            std::string(255, 'n')};
    std::string records;
    for (const std::string& name : names) {
        records += TestRecord(name, 0, 0, 4);
    }
    ASSERT_TRUE(Open(TestHeader(records)));
    // Every record yields an entry, even where several cut to the same file name.
    ASSERT_EQ(m_archive.m_entries.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        CStringUTF8 raw(names[i]);
        const std::string expected = raw.GetFileName().GetText();
        EXPECT_EQ(FileNameOf(i), expected) << names[i];
        // Scan for the earliest name with the same cut form. Because the first entry of a name
        // owns its key, FindEntry must return that one: the second "z.txt" (i = 14) finds entry 0.
        // The scan stops at i at the latest, since names[i] matches itself.
        size_t first = 0;
        while (CStringUTF8(names[first]).GetFileName().GetText() != expected) {
            ++first;
        }
        EXPECT_EQ(m_archive.FindEntry(expected.c_str()), m_archive.m_entries[first]) << names[i];
    }
}

TEST_F(ArchiveFileTest, LetterCaseMakesDifferentKeys) {
    // Two keys: the index compares names exactly, with no case folding.
    ASSERT_TRUE(Open(TestHeader(TestRecord("A.TXT", 0, 0, 4) + TestRecord("a.txt", 0, 0, 4))));
    EXPECT_EQ(m_archive.m_entryMap.size(), 2u);
    EXPECT_EQ(m_archive.FindEntry("A.TXT"), m_archive.m_entries[0]);
    EXPECT_EQ(m_archive.FindEntry("a.txt"), m_archive.m_entries[1]);
}

TEST_F(ArchiveFileTest, ZeroByteInANameCutsTheFileName) {
    // All five raw bytes survive in rawName, but the file name ends at the zero byte.
    ASSERT_TRUE(Open(TestHeader(TestRecord(std::string("ab\0cd", 5), 0, 0, 4))));
    EXPECT_EQ(m_archive.m_entries[0]->nameLength, 5);
    EXPECT_EQ(m_archive.m_entries[0]->rawName, std::string("ab\0cd", 5));
    EXPECT_EQ(FileNameOf(0), "ab");
}

TEST_F(ArchiveFileTest, RecordWordsAreBigEndian) {
    // Hand-built record: length 1, 'a' scrambled as 0x61 - 1 = 0x60, then three words read
    // big-endian as 0x01020304, 16 and 256.
    const std::string record = std::string("\x01\x60\x01\x02\x03\x04", 6) +
                               std::string("\x00\x00\x00\x10\x00\x00\x01\x00", 8);
    ASSERT_TRUE(Open(TestHeader(record)));
    const CArchiveEntry& entry = *m_archive.m_entries[0];
    EXPECT_EQ(entry.rawName, "a");
    EXPECT_EQ(entry.extra, 0x01020304u);
    EXPECT_EQ(entry.size, 16u);
    EXPECT_EQ(entry.offset, 256u);
}

TEST_F(ArchiveFileTest, ShiftJisNameIsSplitAfterConversion) {
    // The expected UTF-8 result depends on the raw bytes being converted from code page 932, so
    // the test is skipped on any other ANSI code page.
    if (GetAnsiCodePage() != 932) {
        GTEST_SKIP() << "needs code page 932";
    }
    // 表 is 95 5C in code page 932: its second byte is a backslash, which must not split
    // the name.
    ASSERT_TRUE(Open(TestHeader(TestRecord("bgm\\\x95\x5C.ogg", 0, 0, 4))));
    EXPECT_EQ(FileNameOf(0), "表.ogg");
    // The index is keyed by the converted UTF-8 name.
    EXPECT_NE(m_archive.FindEntry("表.ogg"), nullptr);
}

TEST_F(ArchiveFileTest, EntryExtentIsCheckedAgainstTheFileLength) {
    // 4 + 14 header bytes and 10 data bytes: the file is 28 bytes long.
    ASSERT_TRUE(Open(TestHeader(TestRecord("a", 0, 0, 0)) + std::string(10, 'd')));
    ASSERT_EQ(m_archive.GetArchiveLength(), 28u);
    // Rows are offset, size and whether the extent fits. It fits when offset + size is at most 28:
    // 18+10 fits, 18+11 does not, and an empty entry at 28 fits but at 29 does not. Offset 1 lies
    // in the header yet fits, since only the end is compared. 0x10 + 0xFFFFFFF8 is 0x100000008,
    // which 32-bit arithmetic would wrap to 8, under 28, yet the row demands outside.
    const struct {
        uint32_t offset, size;
        bool inside;
    } cases[] = {
        {18, 10, true},
        {18, 11, false},
        {28, 0, true},
        {29, 0, false},
        {1, 27, true},
        {0xFFFFFFFF, 0xFFFFFFFF, false},
        {0x10, 0xFFFFFFF8, false},
    };
    for (const auto& c : cases) {
        // Built on its own; only offset and size are set before the check.
        CArchiveEntry entry;
        entry.offset = c.offset;
        entry.size = c.size;
        EXPECT_EQ(m_archive.IsEntryInside(entry), c.inside) << c.offset << "+" << c.size;
    }
}

TEST_F(ArchiveFileTest, FirstEntryOutsideTheFileIsFound) {
    // Header: 4 + (2+13) + (3+13) + (4+13) = 52 bytes, then 5 data bytes.
    const std::string records =
        TestRecord("in", 0, 2, 52) + TestRecord("out", 0, 5, 55) + TestRecord("late", 0, 9, 52);
    ASSERT_TRUE(Open(TestHeader(records) + "12345"));
    EXPECT_TRUE(m_archive.IsEntryInside(*m_archive.m_entries[0]));
    const CArchiveEntry* outside = m_archive.FindEntryOutside();
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->rawName, "out");
}

// Entry 2k and 2k+1 share their file name under different folders; every name is longer
// than a short string, so an entry or key left undestroyed leaks a heap block.
std::string PairedName(size_t index) {
    // Indices 2k and 2k+1 differ by one mod 7, so they land in different folders, while index / 2
    // gives both the same number.
    return "folder" + std::to_string(index % 7) + "\\a long enough file name " +
           std::to_string(index / 2) + ".dat";
}

TEST_F(ArchiveFileTest, ManyEntriesLiveInTheArchivesPoolAndTheFirstOfANameIsFound) {
    // 5000 entries give 2500 distinct file names.
    constexpr size_t kEntries = 5000;
    std::string records;
    for (size_t i = 0; i < kEntries; ++i) {
        records += TestRecord(PairedName(i), 0, 0, 4);
    }
    WriteFileBytes(m_file, TestHeader(records));
    // Declared outside the inner block so it outlives the archive and can report what is still in
    // use after the archive's destruction.
    CCountingResource memory;
    {
        CArchiveFile archive(&memory);
        ASSERT_TRUE(archive.OpenArchive(m_path));
        ASSERT_EQ(archive.m_entries.size(), kEntries);
        EXPECT_EQ(archive.m_entryMap.size(), kEntries / 2);
        for (size_t i = 0; i < kEntries; ++i) {
            const std::string fileName =
                "a long enough file name " + std::to_string(i / 2) + ".dat";
            ASSERT_EQ(archive.m_entries[i]->fileName.GetText(), fileName);
            // i - i % 2 rounds down to the even index, the first entry of each pair, which owns
            // the key.
            EXPECT_EQ(archive.FindEntry(fileName.c_str()), archive.m_entries[i - i % 2]) << i;
            // Entry objects and index nodes must come from the counting resource, not the global
            // heap.
            EXPECT_TRUE(memory.Holds(archive.m_entries[i])) << i;
        }
        for (const auto& node : archive.m_entryMap) {
            EXPECT_TRUE(memory.Holds(&node)) << node.second->rawName;
        }
        // Under 50 requests for 5000 entries and 2500 nodes, so the archive must draw them from
        // larger blocks rather than one request per object.
        EXPECT_LT(memory.Allocations(), static_cast<int>(kEntries) / 100);
    }
    // Zero once the archive is gone: every block it took was handed back.
    EXPECT_EQ(memory.BytesInUse(), 0u);
}

// The index's memory is asked for once the header has been read whole and before any
// record is parsed: a header that cannot be read is refused as such even without memory.
TEST_F(ArchiveFileTest, IndexWithoutMemoryIsRefusedWithTheObjectMessage) {
    const std::string records = TestRecord("a.txt", 0, 0, 4) + TestRecord("b.txt", 0, 0, 4);
    // A limit of 0 refuses every request. The damaged record still gets the object message because
    // memory is asked for before any record is parsed; the short size word and the oversized block
    // fail earlier with their own messages; an empty block opens with no memory; 1 MiB is enough
    // for two entries.
    const struct {
        const char* what;
        std::string bytes;
        size_t limitBytes;
        const char* message; // null: opens
    } cases[] = {
        {"no memory at all", TestHeader(records), 0, kEntryMessage},
        {"damaged record, no memory", TestHeader(records + "\x09xy"), 0, kEntryMessage},
        {"size word cut short, no memory", std::string("\x10", 1), 0, kHeaderSizeMessage},
        {"size larger than the file, no memory", LittleEndian32(1000) + records, 0, kHeaderMessage},
        {"no entries, no memory", std::string(4, '\0'), 0, nullptr},
        {"enough memory", TestHeader(records), size_t(1) << 20, nullptr},
    };
    for (const auto& c : cases) {
        CCountingResource memory(c.limitBytes);
        CArchiveFile archive(&memory);
        WriteFileBytes(m_file, c.bytes);
        std::optional<std::string> refusal;
        try {
            archive.OpenArchive(m_path);
        } catch (CMultiString& message) {
            refusal = message.m_strText.GetText();
        }
        if (c.message == nullptr) {
            // The streamed *refusal is evaluated only when the expectation fails, which is exactly
            // when refusal holds a value.
            EXPECT_FALSE(refusal) << c.what << ": " << *refusal;
        } else {
            EXPECT_EQ(refusal, c.message) << c.what;
            // With no memory granted, a refusal leaves no entries behind.
            EXPECT_TRUE(archive.m_entries.empty()) << c.what;
        }
    }
}

} // namespace
