/*
 * Runs the updpack create command through RunTool on scratch source folders and checks what it
 * leaves in the package folder. update.dat is compared byte for byte with archives built from the
 * format's rules, and read back through the updater's own CArchiveFile reader. update.sc is
 * compared as UTF-16LE text with a byte-order mark. Refusals are checked for exit code, message
 * and the absence of any output folder. The fixture keeps the source under "source" and the
 * package under "package" in one scratch folder.
 */
#include "UpdpackTestSupport.h"

#include "patch/ArchiveFile.h"
#include "patch/Crc32c.h"
#include "text/Conversion.h"
#include "text/MultiString.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class UpdpackCreate : public ::testing::Test {
protected:
    // Paths are passed to the tool as text, so the fixture hands them out in that form.
    std::string Source() const { return m_temp.Text("source"); }
    std::string Package() const { return m_temp.Text("package"); }
    std::string PackageFile(const std::string& name) const {
        return m_temp.Text("package/" + name);
    }
    // Writes a file under the source folder, creating folders as needed.
    void Put(const std::string& relative, const std::string& bytes) {
        PutFile(m_temp, "source/" + relative, bytes);
    }

    CScratchFolder m_temp;
};

// With no option the extra word matches --integrity crc32c, so CRC-32C is the default. --integrity
// none stores 0.
TEST_F(UpdpackCreate, WorkedExampleByteForByte) {
    // The extra word: 0, or CRC-32C("hello") = 9a71bb4c, big-endian like the other words.
    const struct {
        std::vector<std::string> options;
        std::string extra;
    } cases[] = {
        {{"--integrity", "none"}, std::string("\x00\x00\x00\x00", 4)},
        {{}, "\x9A\x71\xBB\x4C"},
        {{"--integrity", "crc32c"}, "\x9A\x71\xBB\x4C"},
    };
    Put("abc", "hello");
    for (const auto& c : cases) {
        const CUpdpackRun run = RunTool(CreateArgs(Source(), Package(), c.options));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The expected archive is the same apart from the four extra bytes, so each case checks
        // only that word.
        EXPECT_EQ(ReadFileBytes(Utf8Path(PackageFile("update.dat"))),
                  std::string("\x10\x00\x00\x00\x03\x5E\x60\x62", 8) + c.extra +
                      std::string("\x00\x00\x00\x05\x00\x00\x00\x14hello", 13))
            << ::testing::PrintToString(c.options);
    }
}

// A package with padding before aligned data and a name with a folder, built here from the
// format's rules: --integrity none gives exactly these bytes with every extra word 0, and
// the checksums change nothing but the extra words.
TEST_F(UpdpackCreate, ChecksumsChangeOnlyTheExtraWords) {
    const std::string b = PatternBytes(4096, 7);
    Put("a.txt", "alpha");
    Put("c.txt", "cat");
    Put("sub/b.bin", b);
    // Header 3 records: 18 + 18 + 22 = 58 bytes. b fills a page, so the data starts at
    // 4096: a.txt, c.txt, then sub\b.bin (under 64 KiB, so not aligned itself).
    auto archive = [&](uint32_t extraA, uint32_t extraC, uint32_t extraB) {
        const std::string header =
            TestHeader(TestRecord("a.txt", extraA, 5, 4096) + TestRecord("c.txt", extraC, 3, 4101) +
                       TestRecord("sub\\b.bin", extraB, 4096, 4104));
        return header + std::string(4096 - header.size(), '\0') + "alpha" + "cat" + b;
    };

    // Every extra word is 0 without checksums.
    ASSERT_EQ(RunTool(CreateArgs(Source(), Package(), {"--integrity", "none"})).exitCode, 0);
    // Compared with == so a failure does not print the whole archive.
    EXPECT_TRUE(ReadFileBytes(Utf8Path(PackageFile("update.dat"))) == archive(0, 0, 0));

    // The default run must differ only in the three extra words.
    ASSERT_EQ(RunTool(CreateArgs(Source(), Package())).exitCode, 0);
    EXPECT_TRUE(ReadFileBytes(Utf8Path(PackageFile("update.dat"))) ==
                archive(0x78D92F81, Crc32cOf("cat", 3), Crc32cOf(b.data(), b.size())));
}

// Only the keys after VERSION vary. INTEGRITY=crc32c is written unless --integrity none is given,
// and CODEPAGE appears only when --code-page is given, always after INTEGRITY.
TEST_F(UpdpackCreate, UpdateScriptIsUtf16WithByteOrderMark) {
    const std::string common = "[UPDATE]\r\nMUTEX=GameMutex\r\nTITLE=ゲーム\r\nVERSION=1.10\r\n";
    const struct {
        std::vector<std::string> options;
        std::string keys; // behind VERSION
    } cases[] = {
        {{}, "INTEGRITY=crc32c\r\n"},
        {{"--integrity", "none"}, ""},
        {{"--code-page", "932"}, "INTEGRITY=crc32c\r\nCODEPAGE=932\r\n"},
        {{"--integrity", "none", "--code-page", "1252"}, "CODEPAGE=1252\r\n"},
    };
    Put("abc", "x");
    for (const auto& c : cases) {
        ASSERT_EQ(RunTool(CreateArgs(Source(), Package(), c.options)).exitCode, 0);
        const std::string written = ReadFileBytes(Utf8Path(PackageFile("update.sc")));
        // The whole file must equal the expected text converted to UTF-16LE behind a byte-order
        // mark.
        EXPECT_EQ(written, Utf16LeWithBom(Utf8ToWide(common + c.keys)))
            << ::testing::PrintToString(c.options);
        // ゲ is U+30B2: little-endian B2 30.
        EXPECT_NE(written.find("\xB2\x30", 0), std::string::npos);
    }
}

// One archive entry as the updater's reader sees it. rawName keeps the stored bytes, folder
// included, while fileName is the decoded name compared without the folder below.
struct CReadBack {
    std::string rawName;
    std::string fileName;
    std::string data;
    uint32_t extra = 0;
};

// Opens a package with CArchiveFile and returns its entries in stored order. It expects no entry
// to point outside the archive, and each entry to be found again by its own file name. Failures
// are reported with EXPECT, so the read goes on and later checks still run.
std::vector<CReadBack> ReadWithTheUpdatersReader(const std::string& path) {
    CArchiveFile archive;
    EXPECT_TRUE(archive.OpenArchive(path));
    EXPECT_EQ(archive.FindEntryOutside(), nullptr);
    std::vector<CReadBack> entries;
    for (const auto& entry : archive.m_entries) {
        CReadBack back{entry->rawName, entry->fileName.GetText(), std::string(entry->size, '\0'),
                       entry->extra};
        EXPECT_EQ(archive.FindEntry(entry->fileName), entry);
        // Data is read at the entry's stored offset, so a wrong offset shows up as wrong data.
        archive.Seek(entry->offset, CFile::begin);
        EXPECT_EQ(archive.Read(back.data.data(), entry->size), entry->size);
        entries.push_back(std::move(back));
    }
    return entries;
}

TEST_F(UpdpackCreate, RoundTripThroughTheReader) {
    // The reader decodes names in the process's ANSI code page, and the names here are Japanese.
    if (GetAnsiCodePage() != 932)
        GTEST_SKIP() << "the reader must run in code page 932";
    std::string large(9 << 20, '\0'); // over two of the builder's chunks
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char((i * 2654435761u) >> 13);
    Put("bgm/タイトル画面.ogg", "ogg data");
    // An empty file must still be packed as an entry of size 0.
    Put("data/empty.bin", "");
    // As its content says, this name's double-byte form has 0x5C as a trail byte, the same value
    // as the folder separator.
    Put("data/表示.txt", "0x5C trail byte");
    Put("movie/opening.mpg", large);
    Put("readme.txt", "read me");

    ASSERT_EQ(RunTool(CreateArgs(Source(), Package())).exitCode, 0);
    const auto entries = ReadWithTheUpdatersReader(PackageFile("update.dat"));
    ASSERT_EQ(entries.size(), 5u);
    // Byte-wise order of the stored names, folders included.
    const char* expectedNames[] = {"タイトル画面.ogg", "empty.bin", "表示.txt", "opening.mpg",
                                   "readme.txt"};
    const std::string expectedData[] = {"ogg data", "", "0x5C trail byte", large, "read me"};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].fileName, expectedNames[i]);
        EXPECT_TRUE(entries[i].data == expectedData[i]) << expectedNames[i];
        // The large entry's CRC spans several of the builder's chunks.
        EXPECT_EQ(entries[i].extra, Crc32cOf(expectedData[i].data(), expectedData[i].size()))
            << expectedNames[i];
    }
    // Stored in code page 932 with the folder: "bgm\" then タ (83 5E).
    EXPECT_EQ(entries[0].rawName.substr(0, 6), "bgm\\\x83\x5E");
}

// Appended piece by piece: GCC 12 misreads a chain of + on strings here (-Wrestrict).
std::string NumberedName(int i) {
    std::string name = "file";
    // 1000 + i gives four digits for every i from 0 to 299, file1000.dat through file1299.dat, so
    // byte-wise order of the names is creation order.
    name += std::to_string(1000 + i);
    name += ".dat";
    return name;
}

TEST_F(UpdpackCreate, ManyEntriesKeepTheirOrderAndOffsets) {
    // Sizes cycle through 0 to 6, so every seventh entry is empty.
    for (int i = 0; i < 300; ++i)
        Put("many/" + NumberedName(i), std::string(i % 7, char(i)));
    ASSERT_EQ(RunTool(CreateArgs(Source(), Package())).exitCode, 0);
    const auto entries = ReadWithTheUpdatersReader(PackageFile("update.dat"));
    ASSERT_EQ(entries.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(entries[i].fileName, NumberedName(i));
        EXPECT_EQ(entries[i].data, std::string(i % 7, char(i)));
    }
}

TEST_F(UpdpackCreate, PaddingBeforeAlignedDataIsZeros) {
    std::string large(70000, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char(1 + i % 251);
    Put("a.bin", "tiny!");
    Put("b.bin", large);
    Put("c.bin", std::string(4096, 'c'));
    ASSERT_EQ(RunTool(CreateArgs(Source(), Package())).exitCode, 0);

    // Header 3 * (13+5) = 54 bytes: a at the first boundary, b (64 KiB or more) at the
    // next one, c right behind b.
    const std::string bytes = ReadFileBytes(Utf8Path(PackageFile("update.dat")));
    // a.bin starts at 4096, padding runs to 8192, b.bin starts there because it is 64 KiB or more,
    // and c.bin follows at 8192 + 70000 = 78192, with no padding after it.
    ASSERT_EQ(bytes.size(), 8192u + 70000 + 4096);
    EXPECT_EQ(bytes.substr(58, 4096 - 58), std::string(4096 - 58, '\0'));
    EXPECT_EQ(bytes.substr(4096, 5), "tiny!");
    EXPECT_EQ(bytes.substr(4101, 8192 - 4101), std::string(8192 - 4101, '\0'));
    const auto entries = ReadWithTheUpdatersReader(PackageFile("update.dat"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[1].data == large);
    EXPECT_EQ(entries[2].data, std::string(4096, 'c'));
}

TEST_F(UpdpackCreate, ListFileChoosesFilesAndOrder) {
    Put("b.txt", "B");
    Put("sub/a.txt", "A");
    Put("left-out.txt", "-");
    // The list has a UTF-8 byte-order mark, CRLF and LF line ends and a blank line. The blank line
    // is passed over, and only listed files are packed, in list order.
    PutFile(m_temp, "list.txt",
            "\xEF\xBB\xBF"
            "b.txt\r\n\r\nsub\\a.txt\n");
    ASSERT_EQ(
        RunTool(CreateArgs(Source(), Package(), {"--list", m_temp.Text("list.txt")})).exitCode, 0);
    const auto entries = ReadWithTheUpdatersReader(PackageFile("update.dat"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].rawName, "b.txt");
    EXPECT_EQ(entries[1].rawName, "sub\\a.txt");
}

TEST_F(UpdpackCreate, OtherCodePageOnRequest) {
    Put("café.txt", "c");
    // With --code-page 1252, é is stored as the single byte the expected raw name shows.
    ASSERT_EQ(RunTool(CreateArgs(Source(), Package(), {"--code-page", "1252"})).exitCode, 0);
    CArchiveFile archive;
    ASSERT_TRUE(archive.OpenArchive(PackageFile("update.dat")));
    EXPECT_EQ(archive.m_entries.at(0)->rawName, "caf\xE9.txt");
}

TEST_F(UpdpackCreate, UpdaterIsCopiedBeside) {
    Put("a.txt", "a");
    PutFile(m_temp, "build/VarnelUpdate.exe", "MZ fake program");
    // --updater copies the given file byte for byte beside the package.
    ASSERT_EQ(RunTool(CreateArgs(Source(), Package(),
                                 {"--updater", m_temp.Text("build/VarnelUpdate.exe")}))
                  .exitCode,
              0);
    EXPECT_EQ(ReadFileBytes(Utf8Path(PackageFile("VarnelUpdate.exe"))), "MZ fake program");
}

#ifndef _WIN32
// A link to a file is packed as the file it points to, under the link's name.
TEST_F(UpdpackCreate, LinkToAFileIsPackedAsTheFile) {
    PutFile(m_temp, "elsewhere/real.txt", "real");
    Put("a.txt", "a");
    fs::create_symlink(m_temp.Path() / "elsewhere/real.txt", m_temp.Path() / "source/link.txt");
    ASSERT_EQ(RunTool(CreateArgs(Source(), Package())).exitCode, 0);
    const auto entries = ReadWithTheUpdatersReader(PackageFile("update.dat"));
    ASSERT_EQ(entries.size(), 2u);
    // The link comes second because entries are in byte-wise name order, "a.txt" before
    // "link.txt".
    EXPECT_EQ(entries[1].fileName, "link.txt");
    EXPECT_EQ(entries[1].data, "real");
}
#endif

// A --sync build into a fresh folder must give the same update.dat, update.sc and updater as a
// normal build.
TEST_F(UpdpackCreate, SyncedPackageIsTheSame) {
    Put("a.txt", "a");
    Put("data/b.bin", std::string(3 << 20, 'b'));
    PutFile(m_temp, "build/VarnelUpdate.exe", "MZ fake program");
    const std::vector<std::string> updater = {"--updater", m_temp.Text("build/VarnelUpdate.exe")};
    ASSERT_EQ(RunTool(CreateArgs(Source(), Package(), updater)).exitCode, 0);
    std::vector<std::string> synced = updater;
    synced.push_back("--sync");
    const CUpdpackRun run = RunTool(CreateArgs(Source(), m_temp.Text("synced"), synced));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"update.dat", "update.sc", "VarnelUpdate.exe"})
        EXPECT_EQ(ReadFileBytes(m_temp.Path() / "synced" / name),
                  ReadFileBytes(Utf8Path(PackageFile(name))))
            << name;
}

TEST_F(UpdpackCreate, ProgressBarOnlyOnATerminal) {
    Put("a.txt", std::string(1000, 'a'));
    std::vector<std::string> args = CreateArgs(Source(), Package());
    // Leaves only the terminal flag given to RunTool to decide whether progress is shown.
    args.erase(args.begin() + 1); // --no-progress
    const CUpdpackRun quiet = RunTool(args, false);
    ASSERT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
    const CUpdpackRun shown = RunTool(args, true);
    ASSERT_EQ(shown.exitCode, 0);
    EXPECT_NE(shown.err.find("update.dat ["), std::string::npos);
    EXPECT_NE(shown.err.find("100%"), std::string::npos);
    // The progress output ends on a carriage return.
    EXPECT_EQ(shown.err.back(), '\r'); // the line is cleared again
}

// Each case must fail with its exit code and message. It must write nothing to stdout and must not
// create the "out" folder, even though the package path lies one level deeper, at out/package.
TEST_F(UpdpackCreate, RefusalsLeaveNothingBehind) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> settings;
        int exitCode;
        const char* message;
        // An updater of this name beside the source, given with --updater.
        const char* updater = nullptr;
        // Makes what files cannot: links, under the source folder (and beside it).
        std::function<void(const fs::path& source)> plant = nullptr;
    } cases[] = {
        {"same file name in two folders",
         {{"data/a.txt", "1"}, {"sound/a.txt", "2"}},
         Settings(),
         1,
         "installs under the same name as data\\a.txt"},
        {"letter case",
         {{"data/A.TXT", "1"}, {"sound/a.txt", "2"}},
         Settings(),
         1,
         "installs under the same name as data\\A.TXT"},
        {"not in code page 932", {{"smile😀.txt", "1"}}, Settings(), 1, "code page 932"},
        {"best fit is no round trip", {{"café.txt", "1"}}, Settings(), 1, "code page 932"},
        {"no MUTEX", {{"a.txt", "1"}}, {"--title", "T", "--version", "1"}, 1, "MUTEX is missing"},
        {"no TITLE", {{"a.txt", "1"}}, {"--mutex", "M", "--version", "1"}, 1, "TITLE is missing"},
        {"no VERSION", {{"a.txt", "1"}}, {"--mutex", "M", "--title", "T"}, 1, "VERSION is missing"},
        {"VERSION not a number",
         {{"a.txt", "1"}},
         {"--mutex", "M", "--title", "T", "--version", "v2"},
         1,
         "VERSION must begin with a digit"},
        {"line break in TITLE",
         {{"a.txt", "1"}},
         {"--mutex", "M", "--title", "A\nB", "--version", "1"},
         1,
         "control character"},
        {"no files", {}, Settings(), 1, "no files"},
        {"updater named update.sc",
         {{"a.txt", "1"}},
         Settings(),
         1,
         "is named update.sc, as one of the package's own files",
         "update.sc"},
        {"updater named UPDATE.DAT",
         {{"a.txt", "1"}},
         Settings(),
         1,
         "is named UPDATE.DAT, as one of the package's own files",
         "UPDATE.DAT"},
        {"updater named update.sig",
         {{"a.txt", "1"}},
         Settings(),
         1,
         "is named update.sig, as one of the package's own files",
         "update.sig"},
#ifndef _WIN32
        {"link to a folder",
         {{"a.txt", "1"}},
         Settings(),
         1,
         "linked is a link to a folder, which updpack does not follow",
         nullptr,
         [](const fs::path& source) {
             WriteFileBytes(source.parent_path() / "elsewhere/b.txt", "2");
             fs::create_directory_symlink(source.parent_path() / "elsewhere", source / "linked");
         }},
        {"broken link",
         {{"a.txt", "1"}},
         Settings(),
         1,
         "broken is neither a regular file nor a folder",
         nullptr,
         [](const fs::path& source) {
             fs::create_symlink(source.parent_path() / "missing", source / "broken");
         }},
#endif
    };
    // Every case gets its own scratch folder, so cases cannot see each other's files.
    for (const auto& c : cases) {
        CScratchFolder temp;
        std::filesystem::create_directories(temp.Path() / "source");
        for (const auto& [name, bytes] : c.files)
            PutFile(temp, "source/" + name, bytes);
        if (c.plant)
            c.plant(temp.Path() / "source");
        // The arguments are built by hand so each case chooses its own settings, possibly without
        // MUTEX, TITLE or VERSION.
        std::vector<std::string> args = {"create", "--no-progress"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        if (c.updater) {
            PutFile(temp, std::string("build/") + c.updater, "MZ fake program");
            args.push_back("--updater");
            args.push_back(temp.Text(std::string("build/") + c.updater));
        }
        args.push_back(temp.Text("source"));
        args.push_back(temp.Text("out/package"));
        const CUpdpackRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() / "out")) << c.what;
    }
}

TEST_F(UpdpackCreate, RefusalKeepsAnEarlierPackage) {
    Put("a.txt", "first");
    ASSERT_EQ(RunTool(CreateArgs(Source(), Package())).exitCode, 0);
    const std::string before = ReadFileBytes(Utf8Path(PackageFile("update.dat")));
    // "other/A.txt" installs under the same name as "a.txt" apart from letter case, so this second
    // run is refused.
    Put("other/A.txt", "collides");
    EXPECT_EQ(RunTool(CreateArgs(Source(), Package())).exitCode, 1);
    EXPECT_EQ(ReadFileBytes(Utf8Path(PackageFile("update.dat"))), before);
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(m_temp.Path() / "package")) {
        (void)entry;
        ++files;
    }
    // The refused run leaves the old package intact and no staged file behind.
    EXPECT_EQ(files, 2u); // update.dat and update.sc, no temporary left
}

TEST_F(UpdpackCreate, NewPackageReplacesTheOldOne) {
    Put("a.txt", "first");
    ASSERT_EQ(RunTool(CreateArgs(Source(), Package())).exitCode, 0);
    Put("a.txt", "second, longer");
    ASSERT_EQ(RunTool(CreateArgs(Source(), Package())).exitCode, 0);
    // The second build replaces the first: one entry holding the new, longer data.
    const auto entries = ReadWithTheUpdatersReader(PackageFile("update.dat"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "second, longer");
}

TEST_F(UpdpackCreate, PackageFolderInsideTheSourceIsRefused) {
    Put("a.txt", "a");
    const CUpdpackRun run = RunTool(CreateArgs(Source(), m_temp.Text("source/package")));
    // A package folder inside the source is refused with exit code 2, not 1, and the folder is not
    // created.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path() / "source/package"));
}

} // namespace
