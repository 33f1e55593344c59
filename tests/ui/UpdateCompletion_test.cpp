// After a successful run: the freshly installed systemInfo.json merged into the installed
// information, the package's version recorded, the message, and the save on closing.
#include "support/TestGame.h"

#include <gtest/gtest.h>

namespace {

const std::string kDone = "アップデートが完了しました。";

TEST(UpdateCompletion, FullRunMergesTheNewSystemInfoAndRecordsTheVersion) {
    CTestGame scene;
    scene.platform.holdWorkerUntilDialogWaits = true;
    const std::vector<CTestEntry> entries = {
        {"game.exe", PatternBytes(1000, 1)},
        {"data\\\x83\x5A\x81\x5B\x83\x75.dat", PatternBytes(5 * 0x100000 + 7, 2)}, // セーブ.dat
        {"systemInfo.json",
         R"({"System":{"Version":"9.9","New":5},"Added":[1,{"x":"y"}],"Old":false})"},
    };
    scene.WriteArchive(entries);
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
    EXPECT_TRUE(ReadFileBytes(scene.game / "game.exe") == entries[0].data);
    EXPECT_TRUE(ReadFileBytes(scene.game / Utf8Path("セーブ.dat")) == entries[1].data);
    EXPECT_EQ(scene.ListedNames(),
              (std::vector<std::string>{"game.exe", scene.InstallPrefix() + "game.exe",
                                        scene.InstallPrefix() + "セーブ.dat",
                                        scene.InstallPrefix() + "systemInfo.json"}));
    // The package's VERSION wins over the merged file's; members only the installed file
    // has stay; merged ones come in with the new file's values.
    EXPECT_EQ(ReadFileBytes(scene.game / "SystemInfo.json"),
              "{\n"
              "    \"System\": {\n"
              "        \"Version\": \"1.02\",\n"
              "        \"UnInstList\": \"list.json\",\n"
              "        \"New\": 5\n"
              "    },\n"
              "    \"Old\": false,\n"
              "    \"Added\": [\n"
              "        1,\n"
              "        {\n"
              "            \"x\": \"y\"\n"
              "        }\n"
              "    ]\n"
              "}");
    EXPECT_FALSE(scene.updateEnabledAfter);
    EXPECT_TRUE(scene.closeEnabledAfter);
    EXPECT_GE(scene.platform.DialogWaits(), 1) << "the dialog's thread slept while it waited";
}

TEST(UpdateCompletion, StartingAgainAfterSuccessRefuses) {
    CTestGame scene;
    scene.WriteArchive({{"a.txt", "a"}});
    scene.RunUpdate();
    ASSERT_EQ(scene.Messages(), std::vector<std::string>{kDone});

    CDispatchingPlatform again;
    again.modulePath = scene.platform.modulePath;
    again.SetMachineString(L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                               scene.title,
                           L"UninstallString", Utf8ToWide(Utf8Of(scene.game / "unins000.exe")));
    CPlatformScope scope(again);
    CVarnelApp second;
    AfxWinMain(second);

    ASSERT_EQ(again.MessageBoxes().size(), 1u);
    EXPECT_EQ(Narrow(again.MessageBoxes()[0].text),
              "既にこのバージョンはインストールされています。");
    const auto events = again.Events();
    EXPECT_EQ(std::find(events.begin(), events.end(), "dialog-shown"), events.end());
}

// A damaged copy from the archive (or none on a file system that tells letter case apart)
// must not take the installed information with it.
TEST(UpdateCompletion, UnusableNewSystemInfoIsNotMergedButTheVersionIsRecorded) {
    const struct {
        const char* name;
        std::optional<std::string> carried; // systemInfo.json in the archive
    } cases[] = {
        {"not JSON", std::string("{\"System\":")},
        {"empty", std::string()},
        {"an array", std::string(R"([{"System":{"Version":"2"}}])")},
        {"System not an object", std::string(R"({"System":"2","Old":false})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        scene.WriteArchive({{"systemInfo.json", *c.carried}});
        scene.RunUpdate();

        EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
        EXPECT_EQ(ReadFileBytes(scene.game / "SystemInfo.json"),
                  "{\n"
                  "    \"System\": {\n"
                  "        \"Version\": \"1.02\",\n"
                  "        \"UnInstList\": \"list.json\"\n"
                  "    },\n"
                  "    \"Old\": true\n"
                  "}");
    }
}

TEST(UpdateCompletion, NewSystemInfoWithoutSystemIsStillMerged) {
    CTestGame scene;
    scene.WriteArchive({{"systemInfo.json", R"({"Old":false,"Added":1})"}});
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(ReadFileBytes(scene.game / "SystemInfo.json"),
              "{\n"
              "    \"System\": {\n"
              "        \"Version\": \"1.02\",\n"
              "        \"UnInstList\": \"list.json\"\n"
              "    },\n"
              "    \"Old\": false,\n"
              "    \"Added\": 1\n"
              "}");
}

TEST(UpdateCompletion, VersionStaysAStringWhenTheMergedOneIsANumber) {
    CTestGame scene;
    scene.WriteArchive({{"systemInfo.json", R"({"System":{"Version":1.5}})"}});
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
    const std::string saved = ReadFileBytes(scene.game / "SystemInfo.json");
    EXPECT_NE(saved.find("\"Version\": \"1.02\""), std::string::npos) << saved;
}

TEST(UpdateCompletion, FailedRunClosesWithSystemInfoAsLoaded) {
    CTestGame scene;
    scene.WriteArchive({{"a.txt", "a"}, {"b.txt", "b", 0u}});
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{"b.txt の読み込みに失敗しました。"});
    EXPECT_EQ(ReadFileBytes(scene.game / "SystemInfo.json"), CTestGame::kInstalledSystemInfo)
        << "a failed update leaves the file as it was, not even rewritten";
}

} // namespace
