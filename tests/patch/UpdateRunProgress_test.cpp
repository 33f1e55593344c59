// What the worker writes and shows while it copies: real files in a temporary
// installation folder, and every control change in the order the dialog's thread made it.
#include "patch/CopyProgress.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const std::string kDone = "アップデートが完了しました。";

// The control changes from the moment 更新 locked the buttons until they were unlocked.
std::vector<std::string> RunLog(CTestGame& scene) {
    // The sequence starts just after update's button, control 2, is disabled and ends before it is
    // enabled again. Lines from outside the run are dropped.
    const std::vector<std::string> log = scene.platform.Log();
    auto begin = std::find(log.begin(), log.end(), "enable:2:0");
    auto end = std::find(log.begin(), log.end(), "enable:2:1");
    EXPECT_NE(begin, log.end());
    EXPECT_NE(end, log.end());
    // If the disable line is missing, the result is empty and the EXPECT above has already failed.
    // If only the enable line is missing, the rest of the log is returned.
    return begin == log.end() ? std::vector<std::string>()
                              : std::vector<std::string>(begin + 1, end);
}

// Control 1004 shows the full install path of the file being copied; this builds the log line for
// it.
std::string Path(CTestGame& scene, const std::string& name) {
    return "text:1004:" + scene.InstallPrefix() + name;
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
    CTestGame scene;
    // No entries are written here, so nothing is copied. The log holds only the final pos:100 and
    // the done message.
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(std::string(scene.app.m_strInstallFolder.GetText()), scene.InstallPrefix());
    EXPECT_EQ(RunLog(scene), (std::vector<std::string>{"pos:100", "message:" + kDone}));
    // The list is rewritten in indented form even though no record was added.
    EXPECT_EQ(ReadFileBytes(scene.package / "list.json"), "{\n"
                                                          "    \"list\": [\n"
                                                          "        {\n"
                                                          "            \"type\": 1,\n"
                                                          "            \"name\": \"game.exe\"\n"
                                                          "        }\n"
                                                          "    ]\n"
                                                          "}")
        << "re-serialised, no record added";
    EXPECT_EQ(scene.InstalledVersion(), "1.02");
    EXPECT_FALSE(scene.updateEnabledAfter);
    EXPECT_TRUE(scene.closeEnabledAfter);
}

TEST(UpdateRun, SizeZeroEntryEmptiesTheFileAndMovesNothing) {
    CTestGame scene;
    WriteFileBytes(scene.game / "empty.txt", "old contents");
    scene.WriteArchive({{"empty.txt", ""}});
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
    EXPECT_TRUE(std::filesystem::exists(scene.game / "empty.txt"));
    EXPECT_EQ(ReadFileBytes(scene.game / "empty.txt"), "");
    // A size-zero entry shows its path but no chunk progress, only the run's final position.
    EXPECT_EQ(RunLog(scene),
              (std::vector<std::string>{Path(scene, "empty.txt"), "pos:100", "message:" + kDone}));
    EXPECT_EQ(scene.ListedNames(),
              (std::vector<std::string>{"game.exe", scene.InstallPrefix() + "empty.txt"}));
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
        CTestGame scene;
        const std::string data = PatternBytes(c.size, c.size);
        scene.WriteArchive({{"big.bin", data}});
        scene.RunUpdate();

        EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
        EXPECT_TRUE(ReadFileBytes(scene.game / "big.bin") == data) << "byte-identical";
        std::vector<std::string> expected{Path(scene, "big.bin")};
        expected.insert(expected.end(), c.shown.begin(), c.shown.end());
        expected.insert(expected.end(), {"pos:100", "message:" + kDone});
        EXPECT_EQ(RunLog(scene), expected);
    }
}

TEST(UpdateRun, BarShowsTheWholeRunAndTheTextTheCurrentFile) {
    CTestGame scene;
    scene.WriteArchive({{"one.txt", "1"}, {"three.txt", "333"}});
    scene.RunUpdate();

    // The bar tracks bytes over the whole run: 1 of 4 bytes gives pos:25. Text control 1005 shows
    // the current file's own percentage, so it reads 100% after each small file.
    EXPECT_EQ(RunLog(scene),
              (std::vector<std::string>{Path(scene, "one.txt"), "pos:25", "text:1005:100%",
                                        Path(scene, "three.txt"), "pos:100", "text:1005:100%",
                                        "pos:100", "message:" + kDone}));
    EXPECT_EQ(ReadFileBytes(scene.game / "one.txt"), "1");
    EXPECT_EQ(ReadFileBytes(scene.game / "three.txt"), "333");
    EXPECT_EQ(scene.ListedNames(),
              (std::vector<std::string>{"game.exe", scene.InstallPrefix() + "one.txt",
                                        scene.InstallPrefix() + "three.txt"}));
}

TEST(UpdateRun, BarPositionsTruncateInSinglePrecision) {
    const struct {
        size_t first, second;
        std::string afterFirst;
    } cases[] = {{53, 47, "52"}, {59, 41, "58"}, {1, 2, "33"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.afterFirst);
        CTestGame scene;
        scene.WriteArchive({{"a", std::string(c.first, 'a')}, {"b", std::string(c.second, 'b')}});
        scene.RunUpdate();
        // Three positions are logged: after each of the two files (the second always 100) and the
        // run's final 100.
        EXPECT_EQ(scene.LogOf("pos:"), (std::vector<std::string>{c.afterFirst, "100", "100"}));
    }
}

TEST(UpdateRun, FoldersInEntryNamesAreDropped) {
    CTestGame scene;
    // The leading folders and the drive prefix "C:" are both stripped, so only the last name is
    // written into the game folder.
    scene.WriteArchive({{"data\\bgm\\title.ogg", "ogg"}, {"C:readme.txt", "r"}});
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(ReadFileBytes(scene.game / "title.ogg"), "ogg");
    EXPECT_EQ(ReadFileBytes(scene.game / "readme.txt"), "r");
    // No subfolder is created for the dropped folder part.
    EXPECT_FALSE(std::filesystem::exists(scene.game / "data"));
    EXPECT_EQ(scene.ListedNames(),
              (std::vector<std::string>{"game.exe", scene.InstallPrefix() + "title.ogg",
                                        scene.InstallPrefix() + "readme.txt"}));
}

TEST(UpdateRun, JapaneseNamesAreWrittenInUtf8AndListedUnderTheirFullPath) {
    CTestGame scene;
    // セーブ.dat and 表.txt in code page 932; 表 ends in the byte 0x5C, a backslash.
    scene.WriteArchive({{"\x83\x5A\x81\x5B\x83\x75.dat", "save"}, {"\x95\x5C.txt", "hyo"}});
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(ReadFileBytes(scene.game / Utf8Path("セーブ.dat")), "save");
    // The second byte of 表 must not be taken for a folder separator, or the name would be cut to
    // ".txt".
    EXPECT_EQ(ReadFileBytes(scene.game / Utf8Path("表.txt")), "hyo");
    EXPECT_EQ(scene.ListedNames(),
              (std::vector<std::string>{"game.exe", scene.InstallPrefix() + "セーブ.dat",
                                        scene.InstallPrefix() + "表.txt"}));
}

TEST(UpdateRun, ExistingFilesAreReplacedAndListedAgain) {
    CTestGame scene;
    WriteFileBytes(scene.game / "game.exe", std::string(100, 'x'));
    WriteFileBytes(scene.package / "list.json", R"({"list":[{"type":1,"name":)" +
                                                    JsonQuoted(scene.InstallPrefix() + "game.exe") +
                                                    "}]}");
    scene.WriteArchive({{"game.exe", "new"}});
    scene.RunUpdate();

    EXPECT_EQ(ReadFileBytes(scene.game / "game.exe"), "new");
    // The existing record is kept and the same path is appended again, so the list gets a
    // duplicate instead of being deduplicated.
    EXPECT_EQ(scene.ListedNames(), (std::vector<std::string>{scene.InstallPrefix() + "game.exe",
                                                             scene.InstallPrefix() + "game.exe"}));
}

} // namespace
