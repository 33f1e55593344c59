// What a package says about itself in update.sc: each entry's CRC-32C (INTEGRITY) and the
// code page of its names (CODEPAGE). A damaged entry stops the run with the game as it
// was; a package or an updater from before these keys works as it always did.
#include "support/RecordingFileSystem.h"
#include "support/TestGame.h"
#include "text/Conversion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::string Damaged(const std::string& name) {
    return name + " が壊れています。\nアップデートデータを入手し直してください。";
}

// a.bin and b.bin have the same size, so their data can be swapped; c.bin spans two chunks.
std::vector<CTestEntry> ThreeEntries() {
    return {{"a.bin", PatternBytes(5000, 1)},
            {"b.bin", PatternBytes(5000, 2)},
            {"data\\c.bin", PatternBytes(0x200010, 3)}};
}

// Where each entry's data starts in MakeTestArchive's layout.
std::vector<size_t> DataOffsets(const std::vector<CTestEntry>& entries) {
    size_t at = 4;
    for (const CTestEntry& entry : entries) {
        at += 13 + entry.rawName.size();
    }
    std::vector<size_t> offsets;
    for (const CTestEntry& entry : entries) {
        offsets.push_back(at);
        at += entry.data.size();
    }
    return offsets;
}

std::string WithBitFlipped(std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
}

const std::wstring kIntegrity = L"INTEGRITY=crc32c\r\n";

// One flipped bit at the first and the last byte of each entry, and two entries of the same
// size swapped: the run stops at the damaged entry, names it, and leaves everything as it was.
TEST(UpdateRun, DamagedEntryIsRefusedWithItsNameAndTheGameUnchanged) {
    const std::vector<CTestEntry> entries = ThreeEntries();
    const std::vector<size_t> at = DataOffsets(entries);
    const std::string sound = MakeTestArchive(entries, true);
    std::string swapped = sound;
    swapped.replace(at[0], 5000, entries[1].data);
    swapped.replace(at[1], 5000, entries[0].data);
    const struct {
        const char* name;
        std::string archive;
        std::string damaged;
    } cases[] = {
        {"first byte of a.bin", WithBitFlipped(sound, at[0]), "a.bin"},
        {"last byte of a.bin", WithBitFlipped(sound, at[0] + 4999), "a.bin"},
        {"first byte of b.bin", WithBitFlipped(sound, at[1]), "b.bin"},
        {"last byte of b.bin", WithBitFlipped(sound, at[1] + 4999), "b.bin"},
        {"first byte of c.bin", WithBitFlipped(sound, at[2]), "c.bin"},
        {"last byte of c.bin, in its second chunk", WithBitFlipped(sound, at[2] + 0x20000F),
         "c.bin"},
        {"a.bin and b.bin swapped", swapped, "a.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        scene.WriteUpdateSc(L"1.02", kIntegrity);
        WriteFileBytes(scene.package / "update.dat", c.archive);
        WriteFileBytes(scene.game / "a.bin", "installed a");
        const auto before = scene.Snapshot();
        scene.RunUpdate();
        EXPECT_EQ(scene.Messages(), std::vector<std::string>{Damaged(c.damaged)});
        EXPECT_EQ(scene.Snapshot(), before);
        EXPECT_TRUE(scene.closeEnabledAfter);
    }
}

// The checksums are additive. Without INTEGRITY the extra word is not looked at, so a
// package with checksums installs as it would with an updater that predates them, and
// one without them installs as it always did; a scheme this updater does not know checks
// nothing. The installed files are the package's bytes in every case.
TEST(UpdateRun, PackagesWithAndWithoutChecksumsInstallAsBefore) {
    const std::vector<CTestEntry> entries = ThreeEntries();
    const std::string withCrc = MakeTestArchive(entries, true);
    const struct {
        const char* name;
        std::wstring declared;
        std::string archive;
        std::vector<std::string> installed; // contents of a.bin, b.bin, c.bin
    } cases[] = {
        {"checksums, declared",
         kIntegrity,
         withCrc,
         {entries[0].data, entries[1].data, entries[2].data}},
        {"checksums, letter case of the value",
         L"INTEGRITY=CRC32C\r\n",
         withCrc,
         {entries[0].data, entries[1].data, entries[2].data}},
        {"checksums, not declared (an updater that predates them)",
         L"",
         withCrc,
         {entries[0].data, entries[1].data, entries[2].data}},
        {"no checksums, not declared (a package that predates them)",
         L"",
         MakeTestArchive(entries),
         {entries[0].data, entries[1].data, entries[2].data}},
        {"not declared: a damaged entry is not noticed, as before",
         L"",
         WithBitFlipped(withCrc, DataOffsets(entries)[0]),
         {WithBitFlipped(entries[0].data, 0), entries[1].data, entries[2].data}},
        {"a scheme this updater does not know",
         L"INTEGRITY=sha3\r\n",
         WithBitFlipped(withCrc, DataOffsets(entries)[0]),
         {WithBitFlipped(entries[0].data, 0), entries[1].data, entries[2].data}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        scene.WriteUpdateSc(L"1.02", c.declared);
        WriteFileBytes(scene.package / "update.dat", c.archive);
        scene.RunUpdate();
        EXPECT_EQ(scene.Messages(), std::vector<std::string>{"アップデートが完了しました。"});
        EXPECT_EQ(ReadFileBytes(scene.game / "a.bin"), c.installed[0]);
        EXPECT_EQ(ReadFileBytes(scene.game / "b.bin"), c.installed[1]);
        EXPECT_EQ(ReadFileBytes(scene.game / "c.bin"), c.installed[2]);
        EXPECT_EQ(scene.InstalledVersion(), "1.02");
    }
}

// The process's ANSI code page for one test, where the platform lets a process choose it.
class CAnsiCodePageForTest {
public:
    explicit CAnsiCodePageForTest(unsigned codePage)
        : m_previous(GetAnsiCodePage()), m_set(SetAnsiCodePage(codePage)) {}
    ~CAnsiCodePageForTest() { SetAnsiCodePage(m_previous); }
    CAnsiCodePageForTest(const CAnsiCodePageForTest&) = delete;
    CAnsiCodePageForTest& operator=(const CAnsiCodePageForTest&) = delete;
    bool IsSet() const { return m_set; }

private:
    unsigned m_previous;
    bool m_set;
};

// タイトル.png in code page 932.
const std::string kTitlePng932 = "\x83\x5E\x83\x43\x83\x67\x83\x8B.png";

TEST(UpdateRun, DeclaredCodePageNamesTheFilesWhateverTheSystemsIs) {
    const struct {
        const char* name;
        unsigned systemCodePage;
        std::wstring declared;
        std::string rawName;
        std::string installedAs; // UTF-8
    } cases[] = {
        {"Japanese package on a Western system", 1252, L"CODEPAGE=932\r\n", kTitlePng932,
         "タイトル.png"},
        {"Western package on a Japanese system", 932, L"CODEPAGE=1252\r\n", "caf\xE9.txt",
         "café.txt"},
        {"declared the same as the system's", 932, L"CODEPAGE=932\r\n", kTitlePng932,
         "タイトル.png"},
        {"not declared: the system's, as before", 932, L"", kTitlePng932, "タイトル.png"},
        {"not declared on a Western system: read as Western text, as before", 1252, L"",
         kTitlePng932, "ƒ^ƒCƒgƒ‹.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAnsiCodePageForTest system(c.systemCodePage);
        if (GetAnsiCodePage() != c.systemCodePage) {
            continue; // Windows takes its code page from the installation
        }
        CTestGame scene;
        scene.WriteUpdateSc(L"1.02", c.declared);
        scene.WriteArchive({{c.rawName, "png"}});
        scene.RunUpdate();
        EXPECT_EQ(scene.Messages(), std::vector<std::string>{"アップデートが完了しました。"});
        EXPECT_EQ(ReadFileBytes(scene.game / Utf8Path(c.installedAs)), "png");
        EXPECT_EQ(scene.ListedNames(),
                  (std::vector<std::string>{"game.exe", scene.InstallPrefix() + c.installedAs}));
    }
}

// A name the declared code page cannot read, or a code page that is none, refuses the
// package before anything is staged, naming the entry as well as it can be read.
TEST(UpdateRun, NameTheDeclaredCodePageCannotReadIsRefusedBeforeStaging) {
    const struct {
        const char* name;
        std::wstring declared;
        std::string rawName;
        std::string named;
    } cases[] = {
        {"unassigned pair in 932", L"CODEPAGE=932\r\n", "bad\x85\x40.bin", "bad・.bin"},
        {"lead byte at the end in 932", L"CODEPAGE=932\r\n", "bad\x82", "bad・"},
        {"ill-formed UTF-8", L"CODEPAGE=65001\r\n", "bad\xFF.bin", "bad\xEF\xBF\xBD.bin"},
        {"not a number: no name is read", L"CODEPAGE=sjis\r\n", "a.bin", "first.bin"},
        {"no such code page: no name is read", L"CODEPAGE=99999\r\n", "a.bin", "first.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        scene.WriteUpdateSc(L"1.02", c.declared);
        scene.WriteArchive({{"first.bin", "1"}, {c.rawName, "2"}});
        const auto before = scene.Snapshot();
        scene.RunUpdate();
        EXPECT_EQ(scene.Messages(), std::vector<std::string>{Damaged(c.named)});
        EXPECT_EQ(scene.Snapshot(), before);
        EXPECT_TRUE(
            std::none_of(scene.files.log.begin(), scene.files.log.end(),
                         [](const std::string& line) { return line.starts_with("mkdir "); }))
            << "nothing staged";
    }
}

} // namespace
