// What the worker refuses before it writes: entry data outside update.dat, a short read,
// names that are not plain files of the installation folder; and entries of one name
// that each keep their own data.
#include "patch/UpdateBench.h"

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
        CUpdateBench bench;
        bench.WriteArchive(
            {{"a.txt", "aaa"}, {"b.txt", "bbb"}, {"c.txt", "ccc", c.offset, c.size}});
        bench.RunUpdate();

        EXPECT_EQ(bench.Messages(), std::vector<std::string>{"c.txt の読み込みに失敗しました。"});
        EXPECT_FALSE(std::filesystem::exists(bench.game / "a.txt"));
        EXPECT_FALSE(std::filesystem::exists(bench.game / "b.txt"));
        EXPECT_FALSE(std::filesystem::exists(bench.game / "c.txt"));
        EXPECT_EQ(bench.InstalledVersion(), "1.01");
    }
}

#if !defined(_WIN32)
// update.dat shrinking while the run goes on (Windows keeps it locked): the copy must not
// fill the rest of the file from the buffer's previous chunk.
TEST(UpdateRun, ShortReadStopsTheRunWithTheReadMessage) {
    CUpdateBench bench;
    const std::string first = PatternBytes(0x200000, 1);
    const std::string second = PatternBytes(0x200000 + 100, 2);
    bench.WriteArchive({{"a.bin", first}, {"b.bin", second}});
    const auto archive = bench.package / "update.dat";
    const uintmax_t cut = std::filesystem::file_size(archive) - 50;
    bench.platform.onText = [&](int id, const std::wstring& text) {
        if (id == 1004 && text.ends_with(L"b.bin")) {
            std::filesystem::resize_file(archive, cut);
        }
    };
    bench.RunUpdate();

    EXPECT_EQ(bench.Messages(), std::vector<std::string>{"b.bin の読み込みに失敗しました。"});
    EXPECT_TRUE(ReadFileBytes(bench.game / "a.bin") == first);
    EXPECT_EQ(std::filesystem::file_size(bench.game / "b.bin"), 0x200000u)
        << "the whole first chunk, and nothing of the short one";
    EXPECT_EQ(bench.InstalledVersion(), "1.01");
}
#endif

TEST(UpdateRun, EntriesOfOneNameAreEachReadFromTheirOwnOffset) {
    CUpdateBench bench;
    bench.WriteArchive({{"old\\a.txt", "first"}, {"new\\a.txt", "the second one"}});
    bench.RunUpdate();

    EXPECT_EQ(bench.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(ReadFileBytes(bench.game / "a.txt"), "the second one");
    EXPECT_EQ(bench.ListedNames(),
              (std::vector<std::string>{"game.exe", bench.InstallPrefix() + "a.txt",
                                        bench.InstallPrefix() + "a.txt"}));
}

// Data stored out of header order, or shared by two entries: each entry is read from its
// recorded offset, wherever the previous one left the archive.
TEST(UpdateRun, DataIsReadFromTheRecordedOffsetInAnyOrder) {
    // Three records of 5-byte names: the data starts at 4 + 3 * 18 = 58.
    const uint32_t start = 58;
    CUpdateBench bench;
    bench.WriteArchive({{"a.txt", "AAAA", start + 4, 6u},
                        {"b.txt", "BBBBBB", start, 4u},
                        {"c.txt", "", start, 4u}});
    bench.RunUpdate();

    EXPECT_EQ(bench.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(ReadFileBytes(bench.game / "a.txt"), "BBBBBB");
    EXPECT_EQ(ReadFileBytes(bench.game / "b.txt"), "AAAA");
    EXPECT_EQ(ReadFileBytes(bench.game / "c.txt"), "AAAA");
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
        CUpdateBench bench;
        bench.WriteArchive({{"ok.txt", "ok"}, {c.rawName, "data"}, {"later.txt", "later"}});
        const auto before = std::distance(std::filesystem::directory_iterator(bench.game),
                                          std::filesystem::directory_iterator());
        bench.RunUpdate();

        EXPECT_EQ(bench.Messages(), std::vector<std::string>{bench.InstallPrefix() + c.installName +
                                                             " の作成に失敗しました。"});
        EXPECT_EQ(ReadFileBytes(bench.game / "ok.txt"), "ok");
        EXPECT_FALSE(std::filesystem::exists(bench.game / "later.txt"));
        const auto after = std::distance(std::filesystem::directory_iterator(bench.game),
                                         std::filesystem::directory_iterator());
        EXPECT_EQ(after, before + 1) << "only ok.txt was created";
        EXPECT_EQ(ReadFileBytes(bench.package / "list.json"), CUpdateBench::kUninstallList);
    }
}

TEST(UpdateRun, TrailingDotOrSpaceIsStillAPlainFile) {
    CUpdateBench bench;
    bench.WriteArchive({{"notes.", "n"}});
    bench.RunUpdate();
    EXPECT_EQ(bench.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(bench.ListedNames(),
              (std::vector<std::string>{"game.exe", bench.InstallPrefix() + "notes."}));
}

} // namespace
