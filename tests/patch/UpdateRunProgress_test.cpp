// What the worker writes and shows while it copies: real files in a temporary
// installation folder, and every control change in the order the dialog's thread made it.
#include "patch/CopyProgress.h"
#include "patch/UpdateBench.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const std::string kDone = "アップデートが完了しました。";

// The control changes from the moment 更新 locked the buttons until they were unlocked.
std::vector<std::string> RunLog(CUpdateBench& bench) {
    const std::vector<std::string> log = bench.platform.Log();
    auto begin = std::find(log.begin(), log.end(), "enable:2:0");
    auto end = std::find(log.begin(), log.end(), "enable:2:1");
    EXPECT_NE(begin, log.end());
    EXPECT_NE(end, log.end());
    return begin == log.end() ? std::vector<std::string>()
                              : std::vector<std::string>(begin + 1, end);
}

std::string Path(CUpdateBench& bench, const std::string& name) {
    return "text:1004:" + bench.InstallPrefix() + name;
}

TEST(CopyProgress, PercentagesAreSinglePrecisionAndTruncated) {
    const struct {
        uint32_t part, whole;
        int percent;
    } cases[] = {
        {53, 100, 52},                           // 0.53f * 100 lands just below 53
        {59, 100, 58},                           //
        {1, 3, 33},                              //
        {1, 4, 25},                              //
        {0x200000, 0x200001, 99},                // first chunk of a file one byte over a chunk
        {0x200001, 0x200001, 100},               //
        {0, 7, 0},                               //
        {0xFFFFFFFF, 0xFFFFFFFF, 100},           // rounded to the same float
        {16777217, 16777216 * 2, 50},            // 2^24 + 1 has no float of its own
        {1, 0, std::numeric_limits<int>::max()}, // a wrapped total saturates, no UB
        {0, 0, 0},                               //
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentOf(c.part, c.whole), c.percent) << c.part << " of " << c.whole;
    }
}

TEST(UpdateRun, EmptyArchiveSavesTheListAgainAndSucceeds) {
    CUpdateBench bench;
    bench.RunUpdate();

    EXPECT_EQ(bench.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(std::string(bench.app.m_strInstallFolder.GetText()), bench.InstallPrefix());
    EXPECT_EQ(RunLog(bench), (std::vector<std::string>{"pos:100", "message:" + kDone}));
    EXPECT_EQ(ReadFileBytes(bench.package / "list.json"), "{\n"
                                                          "    \"list\": [\n"
                                                          "        {\n"
                                                          "            \"type\": 1,\n"
                                                          "            \"name\": \"game.exe\"\n"
                                                          "        }\n"
                                                          "    ]\n"
                                                          "}")
        << "re-serialised, no record added";
    EXPECT_EQ(bench.InstalledVersion(), "1.02");
    EXPECT_FALSE(bench.updateEnabledAfter);
    EXPECT_TRUE(bench.closeEnabledAfter);
}

TEST(UpdateRun, SizeZeroEntryEmptiesTheFileAndMovesNothing) {
    CUpdateBench bench;
    WriteFileBytes(bench.game / "empty.txt", "old contents");
    bench.WriteArchive({{"empty.txt", ""}});
    bench.RunUpdate();

    EXPECT_EQ(bench.Messages(), std::vector<std::string>{kDone});
    EXPECT_TRUE(std::filesystem::exists(bench.game / "empty.txt"));
    EXPECT_EQ(ReadFileBytes(bench.game / "empty.txt"), "");
    EXPECT_EQ(RunLog(bench),
              (std::vector<std::string>{Path(bench, "empty.txt"), "pos:100", "message:" + kDone}));
    EXPECT_EQ(bench.ListedNames(),
              (std::vector<std::string>{"game.exe", bench.InstallPrefix() + "empty.txt"}));
}

TEST(UpdateRun, FilesAreCopiedInTwoMebibyteChunks) {
    const struct {
        uint32_t size;
        std::vector<std::string> shown; // after the path
    } cases[] = {
        {0x200000, {"pos:100", "text:1005:100%"}},
        {0x200001, {"pos:99", "text:1005:99%", "pos:100", "text:1005:100%"}},
        {5 * 0x100000,
         {"pos:40", "text:1005:40%", "pos:80", "text:1005:80%", "pos:100", "text:1005:100%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        CUpdateBench bench;
        const std::string data = PatternBytes(c.size, c.size);
        bench.WriteArchive({{"big.bin", data}});
        bench.RunUpdate();

        EXPECT_EQ(bench.Messages(), std::vector<std::string>{kDone});
        EXPECT_TRUE(ReadFileBytes(bench.game / "big.bin") == data) << "byte-identical";
        std::vector<std::string> expected{Path(bench, "big.bin")};
        expected.insert(expected.end(), c.shown.begin(), c.shown.end());
        expected.insert(expected.end(), {"pos:100", "message:" + kDone});
        EXPECT_EQ(RunLog(bench), expected);
    }
}

TEST(UpdateRun, BarShowsTheWholeRunAndTheTextTheCurrentFile) {
    CUpdateBench bench;
    bench.WriteArchive({{"one.txt", "1"}, {"three.txt", "333"}});
    bench.RunUpdate();

    EXPECT_EQ(RunLog(bench),
              (std::vector<std::string>{Path(bench, "one.txt"), "pos:25", "text:1005:100%",
                                        Path(bench, "three.txt"), "pos:100", "text:1005:100%",
                                        "pos:100", "message:" + kDone}));
    EXPECT_EQ(ReadFileBytes(bench.game / "one.txt"), "1");
    EXPECT_EQ(ReadFileBytes(bench.game / "three.txt"), "333");
    EXPECT_EQ(bench.ListedNames(),
              (std::vector<std::string>{"game.exe", bench.InstallPrefix() + "one.txt",
                                        bench.InstallPrefix() + "three.txt"}));
}

TEST(UpdateRun, BarPositionsTruncateInSinglePrecision) {
    const struct {
        size_t first, second;
        std::string afterFirst;
    } cases[] = {{53, 47, "52"}, {59, 41, "58"}, {1, 2, "33"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.afterFirst);
        CUpdateBench bench;
        bench.WriteArchive({{"a", std::string(c.first, 'a')}, {"b", std::string(c.second, 'b')}});
        bench.RunUpdate();
        EXPECT_EQ(bench.LogOf("pos:"), (std::vector<std::string>{c.afterFirst, "100", "100"}));
    }
}

TEST(UpdateRun, FoldersInEntryNamesAreDropped) {
    CUpdateBench bench;
    bench.WriteArchive({{"data\\bgm\\title.ogg", "ogg"}, {"C:readme.txt", "r"}});
    bench.RunUpdate();

    EXPECT_EQ(bench.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(ReadFileBytes(bench.game / "title.ogg"), "ogg");
    EXPECT_EQ(ReadFileBytes(bench.game / "readme.txt"), "r");
    EXPECT_FALSE(std::filesystem::exists(bench.game / "data"));
    EXPECT_EQ(bench.ListedNames(),
              (std::vector<std::string>{"game.exe", bench.InstallPrefix() + "title.ogg",
                                        bench.InstallPrefix() + "readme.txt"}));
}

TEST(UpdateRun, JapaneseNamesAreWrittenInUtf8AndListedUnderTheirFullPath) {
    CUpdateBench bench;
    // セーブ.dat and 表.txt in code page 932; 表 ends in the byte 0x5C, a backslash.
    bench.WriteArchive({{"\x83\x5A\x81\x5B\x83\x75.dat", "save"}, {"\x95\x5C.txt", "hyo"}});
    bench.RunUpdate();

    EXPECT_EQ(bench.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(ReadFileBytes(bench.game / Utf8Path("セーブ.dat")), "save");
    EXPECT_EQ(ReadFileBytes(bench.game / Utf8Path("表.txt")), "hyo");
    EXPECT_EQ(bench.ListedNames(),
              (std::vector<std::string>{"game.exe", bench.InstallPrefix() + "セーブ.dat",
                                        bench.InstallPrefix() + "表.txt"}));
}

TEST(UpdateRun, ExistingFilesAreReplacedAndListedAgain) {
    CUpdateBench bench;
    WriteFileBytes(bench.game / "game.exe", std::string(100, 'x'));
    WriteFileBytes(bench.package / "list.json", R"({"list":[{"type":1,"name":)" +
                                                    JsonQuoted(bench.InstallPrefix() + "game.exe") +
                                                    "}]}");
    bench.WriteArchive({{"game.exe", "new"}});
    bench.RunUpdate();

    EXPECT_EQ(ReadFileBytes(bench.game / "game.exe"), "new");
    EXPECT_EQ(bench.ListedNames(), (std::vector<std::string>{bench.InstallPrefix() + "game.exe",
                                                             bench.InstallPrefix() + "game.exe"}));
}

} // namespace
