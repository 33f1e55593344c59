/*
 * Tests CRC-32C integrity in packages made by create. verify checks each entry's data against its
 * stored CRC, list shows the stored values, and packages without INTEGRITY, or with an unknown
 * value, are reported as such. EntrySpans reads each entry's offset and size with the updater's
 * own archive reader. The tests use these to damage chosen bytes and to compute the CRCs the
 * output must show. The code-page test checks that CODEPAGE in update.sc decides how names are
 * read unless --code-page overrides it.
 */
#include "UpdpackTestSupport.h"

#include "patch/ArchiveFile.h"
#include "patch/Crc32c.h"
#include "text/Conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

// Eight lower-case hex digits, the form list and verify print CRCs in.
std::string Hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

uint32_t CrcOf(const std::string& bytes) {
    return Crc32cOf(bytes.data(), bytes.size());
}

struct CEntrySpan {
    std::string name; // the stored name, ASCII here
    size_t offset;
    size_t size;
};

// Where the entries' data lies, as the updater's reader sees it.
std::vector<CEntrySpan> EntrySpans(const std::string& archivePath) {
    CArchiveFile archive;
    EXPECT_TRUE(archive.OpenArchive(archivePath));
    std::vector<CEntrySpan> spans;
    for (const CArchiveEntry* entry : archive.m_entries) {
        spans.push_back({entry->rawName, entry->offset, entry->size});
    }
    return spans;
}

// Each test writes one package from the same four source files and reads or damages it.
class UpdpackIntegrity : public ::testing::Test {
protected:
    // big.bin, c.txt, data\a.bin, data\b.bin in header order; a.bin and b.bin are of one
    // size, c.txt is a single byte (its first byte is its last).
    void MakePackage(std::vector<std::string> options = {}) {
        // a.bin and b.bin are both 3000 bytes, so swapping their data keeps every offset valid.
        // The sizes add up to 3000+3000+1+70000 = 76001 data bytes.
        PutFile(m_temp, "source/data/a.bin", PatternBytes(3000, 1));
        PutFile(m_temp, "source/data/b.bin", PatternBytes(3000, 2));
        PutFile(m_temp, "source/c.txt", "c");
        PutFile(m_temp, "source/big.bin", PatternBytes(70000, 3));
        // Options such as --integrity none or --code-page are passed straight on to create.
        ASSERT_EQ(
            RunTool(CreateArgs(m_temp.Text("source"), Package(), std::move(options))).exitCode, 0);
    }
    std::string Package() const { return m_temp.Text("package"); }
    std::string Archive() const { return m_temp.Text("package/update.dat"); }

    CScratchFolder m_temp;
};

// Checks that the package verifies clean, with the data size and the CRC check shown in the
// summary.
TEST_F(UpdpackIntegrity, SoundPackageVerifiesWithItsChecksums) {
    MakePackage();
    // The summary names the update.dat it read, found in the folder or named itself.
    const std::pair<std::string, std::string> operandAndShown[] = {
        {Package(), Utf8Of(m_temp.Path() / "package" / "update.dat")}, {Archive(), Archive()}};
    // A folder operand is shown as the path of the update.dat inside it, and a file operand is
    // shown as given.
    for (const auto& [operand, shown] : operandAndShown) {
        const CUpdpackRun run = RunTool({"verify", operand});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, shown + ": sound, 4 entries, 76001 bytes of data, CRC-32C of every "
                                   "entry checked, not signed\n");
    }
}

// Checks that list prints each entry's stored CRC, the CRC of the bytes at that entry's offset and
// size.
TEST_F(UpdpackIntegrity, ListShowsTheStoredChecksums) {
    MakePackage();
    const std::string bytes = ReadFileBytes(Utf8Path(Archive()));
    std::string expected = "#\tsize\toffset\tcrc32c\tstored name\tinstalled as\n";
    const std::vector<CEntrySpan> spans = EntrySpans(Archive());
    for (size_t i = 0; i < spans.size(); ++i) {
        const CEntrySpan& span = spans[i];
        // For a name with no backslash, npos+1 wraps to 0 and the whole name is kept.
        const std::string fileName = span.name.substr(span.name.find_last_of('\\') + 1);
        expected += std::to_string(i + 1) + "\t" + std::to_string(span.size) + "\t" +
                    std::to_string(span.offset) + "\t" +
                    Hex8(CrcOf(bytes.substr(span.offset, span.size))) + "\t" + span.name + "\t" +
                    fileName + "\n";
    }
    // A folder operand and the update.dat path must give the same listing.
    for (const std::string& operand : {Package(), Archive()}) {
        const CUpdpackRun run = RunTool({"list", operand});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

// Checks that with --integrity none, verify passes while saying there is nothing to check, and
// list prints a dash.
TEST_F(UpdpackIntegrity, PackageWithoutChecksumsVerifiesAndListsDashes) {
    MakePackage({"--integrity", "none"});
    const CUpdpackRun verify = RunTool({"verify", Package()});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_NE(verify.out.find("no checksums to check (update.sc declares no INTEGRITY)"),
              std::string::npos)
        << verify.out;
    const CUpdpackRun list = RunTool({"list", Package()});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("\t-\tc.txt\tc.txt\n"), std::string::npos) << list.out;
    // No zero words appear in the CRC column; the column shows "-".
    EXPECT_EQ(list.out.find("\t00000000\t"), std::string::npos) << list.out;
}

// Checks that each damaged entry is named on its own line with both CRCs, and untouched entries
// are not named.
TEST_F(UpdpackIntegrity, VerifyNamesEveryDamagedEntry) {
    MakePackage();
    const std::string original = ReadFileBytes(Utf8Path(Archive()));
    const std::vector<CEntrySpan> spans = EntrySpans(Archive());
    ASSERT_EQ(spans.size(), 4u);
    ASSERT_EQ(spans[2].name, "data\\a.bin");
    ASSERT_EQ(spans[3].name, "data\\b.bin");

    struct CCase {
        std::string what;
        std::vector<std::pair<size_t, bool>> flips; // entry, at its last byte
        std::optional<std::pair<size_t, size_t>> swap = std::nullopt;
        std::vector<size_t> damaged;
    };
    std::vector<CCase> cases;
    // Each entry is damaged alone, at its first byte and again at its last, giving eight cases.
    for (size_t i = 0; i < spans.size(); ++i) {
        for (bool last : {false, true}) {
            cases.push_back({spans[i].name + (last ? ", last byte" : ", first byte"),
                             {{i, last}},
                             std::nullopt,
                             {i}});
        }
    }
    // Swapping the data of a.bin and b.bin leaves every byte of the file present, yet both entries
    // fail their CRCs.
    cases.push_back({"a.bin and b.bin swapped", {}, std::pair<size_t, size_t>(2, 3), {2, 3}});
    cases.push_back(
        {"three at once", {{0, false}, {1, true}, {3, false}}, std::nullopt, {0, 1, 3}});

    // Each case starts from the original bytes, so damage never carries over between cases.
    for (const CCase& c : cases) {
        std::string bytes = original;
        for (auto [entry, last] : c.flips) {
            const CEntrySpan& span = spans[entry];
            bytes[span.offset + (last ? span.size - 1 : 0)] ^= char(last ? 0x80 : 0x01);
        }
        if (c.swap) {
            const CEntrySpan& a = spans[c.swap->first];
            const CEntrySpan& b = spans[c.swap->second];
            const std::string dataA = original.substr(a.offset, a.size);
            bytes.replace(a.offset, a.size, original.substr(b.offset, b.size));
            bytes.replace(b.offset, b.size, dataA);
        }
        WriteFileBytes(Utf8Path(Archive()), bytes);

        const CUpdpackRun run = RunTool({"verify", Package()});
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        for (size_t i = 0; i < spans.size(); ++i) {
            const CEntrySpan& span = spans[i];
            const bool damaged =
                std::find(c.damaged.begin(), c.damaged.end(), i) != c.damaged.end();
            // The expected line gives the CRC of the damaged bytes, then the stored CRC, which is
            // the CRC of the original bytes.
            const std::string line = "\n  " + span.name + ": damaged (crc32c " +
                                     Hex8(CrcOf(bytes.substr(span.offset, span.size))) +
                                     ", stored " +
                                     Hex8(CrcOf(original.substr(span.offset, span.size))) + ")";
            if (damaged) {
                EXPECT_NE(run.err.find(line), std::string::npos) << c.what << ": " << run.err;
            } else {
                EXPECT_EQ(run.err.find(span.name + ": damaged"), std::string::npos)
                    << c.what << ": " << run.err;
            }
        }
    }
}

// Checks that without INTEGRITY, verify checks no CRCs, so changed bytes still verify clean.
TEST_F(UpdpackIntegrity, DamagedDataOfAPackageWithoutChecksumsGoesUnnoticed) {
    MakePackage({"--integrity", "none"});
    std::string bytes = ReadFileBytes(Utf8Path(Archive()));
    // The last byte lies in the data of the last entry, which verify does not check here.
    bytes.back() ^= 1;
    WriteFileBytes(Utf8Path(Archive()), bytes);
    EXPECT_EQ(RunTool({"verify", Package()}).exitCode, 0);
}

// The updater takes crc32c in any letter case and checks nothing for a value it does not
// know; verify says so rather than passing such a package as checked.
TEST_F(UpdpackIntegrity, IntegrityValuesAsTheUpdaterReadsThem) {
    // An unknown value fails verify and list prints dashes. CRC32C in capitals is accepted, and
    // list prints c.txt's stored CRC.
    const struct {
        const wchar_t* value;
        int exitCode;
        const char* message; // in stderr
        const char* listed;  // in list's output
    } cases[] = {
        {L"sha256", 1, "update.sc declares INTEGRITY=sha256, which updpack does not know",
         "\t-\tc.txt\tc.txt\n"},
        {L"CRC32C", 0, "", "\t20eb33c7\tc.txt\tc.txt\n"},
    };
    MakePackage();
    for (const auto& c : cases) {
        // update.sc is rewritten as UTF-16LE with a byte-order mark for each case, replacing the
        // one create wrote.
        WriteFileBytes(m_temp.Path() / "package/update.sc",
                       Utf16LeWithBom(std::wstring(L"[UPDATE]\r\nMUTEX=M\r\nTITLE=T\r\n"
                                                   L"VERSION=1\r\nINTEGRITY=") +
                                      c.value + L"\r\n"));
        const CUpdpackRun verify = RunTool({"verify", Package()});
        EXPECT_EQ(verify.exitCode, c.exitCode) << verify.err;
        // For CRC32C the message is empty, and find of an empty string returns 0, so that check
        // always passes.
        EXPECT_NE(verify.err.find(c.message), std::string::npos) << verify.err;
        const CUpdpackRun list = RunTool({"list", Package()});
        EXPECT_EQ(list.exitCode, 0);
        EXPECT_NE(list.out.find(c.listed), std::string::npos) << list.out;
    }
}

// Checks that CODEPAGE in update.sc decides how list decodes names, and that --code-page overrides
// it.
TEST_F(UpdpackIntegrity, DeclaredCodePageReadsTheNames) {
    PutFile(m_temp, "source/café.txt", "c");
    // --code-page 1252 makes create store é as a single byte and write CODEPAGE into update.sc.
    ASSERT_EQ(
        RunTool(CreateArgs(m_temp.Text("source"), Package(), {"--code-page", "1252"})).exitCode, 0);
    const CUpdpackRun declared = RunTool({"list", Package()});
    // On a system whose ANSI code page is 932 and cannot be changed, list refuses with exit 2 and
    // names the package's code page. Elsewhere the name decodes as café.txt.
    if (GetAnsiCodePage() == 932 && !SetAnsiCodePage(932)) {
        // Windows: the system's code page is the only one the reader can use.
        EXPECT_EQ(declared.exitCode, 2);
        EXPECT_NE(declared.err.find("code page 1252 (CODEPAGE in update.sc)"), std::string::npos)
            << declared.err;
    } else {
        EXPECT_EQ(declared.exitCode, 0) << declared.err;
        EXPECT_NE(declared.out.find("\tcafé.txt\tcafé.txt\n"), std::string::npos) << declared.out;
    }
    // --code-page wins over the package's CODEPAGE.
    const CUpdpackRun chosen = RunTool({"list", "--code-page", "932", Package()});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(chosen.out.find("café"), std::string::npos) << chosen.out;
    // Checks that the code page reads 932 again after the runs.
    EXPECT_EQ(GetAnsiCodePage(), 932u) << "the tool must put the code page back";
}

} // namespace
