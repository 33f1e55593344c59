// What the worker refuses: entry data outside update.dat, a short read, names that are not
// plain files of the installation folder (before anything is staged); and entries of one
// name that each keep their own data.
#include "support/TestGame.h"

#include <gtest/gtest.h>

namespace {

const std::string kDone = "アップデートが完了しました。";

TEST(UpdateRun, EntryOutsideTheArchiveStopsTheRunBeforeAnythingIsWritten) {
    const struct {
        const char* name;
        std::optional<uint32_t> offset;
        std::optional<uint32_t> size;
    } cases[] = {
        {"data runs one byte past the end", std::nullopt, 4},
        {"offset past the end", 0x10000, std::nullopt},
        {"offset plus size wraps 32 bits", 0xFFFFFFF0u, 0x20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        scene.WriteArchive(
            {{"a.txt", "aaa"}, {"b.txt", "bbb"}, {"c.txt", "ccc", c.offset, c.size}});
        scene.RunUpdate();

        EXPECT_EQ(scene.Messages(), std::vector<std::string>{"c.txt の読み込みに失敗しました。"});
        EXPECT_FALSE(std::filesystem::exists(scene.game / "a.txt"));
        EXPECT_FALSE(std::filesystem::exists(scene.game / "b.txt"));
        EXPECT_FALSE(std::filesystem::exists(scene.game / "c.txt"));
        EXPECT_EQ(scene.InstalledVersion(), "1.01");
    }
}

#if !defined(_WIN32)
// update.dat shrinking while the run goes on (Windows keeps it locked): the copy must not
// fill the rest of the file from the buffer's previous chunk.
TEST(UpdateRun, ShortReadStopsTheRunWithTheReadMessage) {
    CTestGame scene;
    const std::string first = PatternBytes(0x200000, 1);
    const std::string second = PatternBytes(0x200000 + 100, 2);
    scene.WriteArchive({{"a.bin", first}, {"b.bin", second}});
    const auto archive = scene.package / "update.dat";
    const uintmax_t cut = std::filesystem::file_size(archive) - 50;
    scene.platform.onText = [&](int id, const std::wstring& text) {
        if (id == 1004 && text.ends_with(L"b.bin")) {
            std::filesystem::resize_file(archive, cut);
        }
    };
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{"b.bin の読み込みに失敗しました。"});
    EXPECT_EQ(FolderNames(scene.game), std::vector<std::string>{"SystemInfo.json"})
        << "neither entry, nor anything staged, is left";
    EXPECT_EQ(scene.InstalledVersion(), "1.01");
}
#endif

TEST(UpdateRun, EntriesOfOneNameAreEachReadFromTheirOwnOffset) {
    CTestGame scene;
    scene.WriteArchive({{"old\\a.txt", "first"}, {"new\\a.txt", "the second one"}});
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(ReadFileBytes(scene.game / "a.txt"), "the second one");
    EXPECT_EQ(scene.ListedNames(),
              (std::vector<std::string>{"game.exe", scene.InstallPrefix() + "a.txt",
                                        scene.InstallPrefix() + "a.txt"}));
}

// Data stored out of header order, or shared by two entries: each entry is read from its
// recorded offset, wherever the previous one left the archive.
TEST(UpdateRun, DataIsReadFromTheRecordedOffsetInAnyOrder) {
    // Three records of 5-byte names: the data starts at 4 + 3 * 18 = 58.
    const uint32_t start = 58;
    CTestGame scene;
    scene.WriteArchive({{"a.txt", "AAAA", start + 4, 6u},
                        {"b.txt", "BBBBBB", start, 4u},
                        {"c.txt", "", start, 4u}});
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(ReadFileBytes(scene.game / "a.txt"), "BBBBBB");
    EXPECT_EQ(ReadFileBytes(scene.game / "b.txt"), "AAAA");
    EXPECT_EQ(ReadFileBytes(scene.game / "c.txt"), "AAAA");
}

TEST(UpdateRun, NamesThatAreNotPlainFilesAreRefusedBeforeCreation) {
    const struct {
        std::string rawName;
        std::string installName; // what the path ends with
    } cases[] = {
        {"", ""},
        {"data\\", ""},
        {".", "."},
        {"sub\\..", ".."},
        {"a.txt:stream", "a.txt:stream"},
        {"CON", "CON"},
        {"con.txt", "con.txt"},
        {"NUL .log", "NUL .log"},
        {"Aux", "Aux"},
        {"COM1", "COM1"},
        {"lpt9.dat", "lpt9.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rawName);
        CTestGame scene;
        scene.WriteArchive({{"ok.txt", "ok"}, {c.rawName, "data"}, {"later.txt", "later"}});
        const auto before = scene.Snapshot();
        scene.RunUpdate();

        EXPECT_EQ(scene.Messages(), std::vector<std::string>{scene.InstallPrefix() + c.installName +
                                                             " の作成に失敗しました。"});
        EXPECT_EQ(scene.Snapshot(), before) << "refused before anything is staged";
        EXPECT_TRUE(scene.files.log.empty());
    }
}

TEST(UpdateRun, TrailingDotOrSpaceIsStillAPlainFile) {
    CTestGame scene;
    scene.WriteArchive({{"notes.", "n"}});
    scene.RunUpdate();
    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(scene.ListedNames(),
              (std::vector<std::string>{"game.exe", scene.InstallPrefix() + "notes."}));
}

} // namespace
