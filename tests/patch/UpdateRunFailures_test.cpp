// A run that fails: one message from the worker, the files written before it stay, the
// uninstall list and the installed version stay as they were, and only the close button
// is enabled afterwards.
#include "patch/ReadOnlyFile.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string kNoList = "アンインストール情報の取得に失敗しました。";

// The state every failed run leaves behind, whatever failed.
void ExpectFailedRun(CTestGame& scene, const std::string& message) {
    EXPECT_EQ(scene.Messages(), std::vector<std::string>{message});
    EXPECT_EQ(ReadFileBytes(scene.package / "list.json"), CTestGame::kUninstallList)
        << "the list is saved only after a fully successful run";
    EXPECT_EQ(scene.InstalledVersion(), "1.01");
    EXPECT_FALSE(scene.updateEnabledAfter);
    EXPECT_TRUE(scene.closeEnabledAfter);
}

std::vector<CTestEntry> FiveEntries() {
    return {{"a.txt", PatternBytes(10, 1)},
            {"b.txt", PatternBytes(0x200010, 2)},
            {"c.txt", PatternBytes(30, 3)},
            {"d.txt", PatternBytes(40, 4)},
            {"e.txt", PatternBytes(50, 5)}};
}

void ExpectFirstTwoOnly(CTestGame& scene, const std::vector<CTestEntry>& entries) {
    EXPECT_TRUE(ReadFileBytes(scene.game / "a.txt") == entries[0].data);
    EXPECT_TRUE(ReadFileBytes(scene.game / "b.txt") == entries[1].data);
    EXPECT_FALSE(std::filesystem::exists(scene.game / "d.txt"));
    EXPECT_FALSE(std::filesystem::exists(scene.game / "e.txt"));
}

TEST(UpdateRun, CreateFailureInTheThirdOfFiveLeavesItUntouched) {
    CTestGame scene;
    const auto entries = FiveEntries();
    scene.WriteArchive(entries);
    WriteFileBytes(scene.game / "c.txt", "installed c");
    {
        CReadOnlyFile readOnly(scene.game / "c.txt");
        if (!readOnly.Holds()) {
            GTEST_SKIP() << "this system lets root write read-only files (Wine run as root); "
                            "the Wine end-to-end test makes the file immutable instead";
        }
        scene.RunUpdate();
    }
    ExpectFailedRun(scene, scene.InstallPrefix() + "c.txt の作成に失敗しました。");
    ExpectFirstTwoOnly(scene, entries);
    EXPECT_EQ(ReadFileBytes(scene.game / "c.txt"), "installed c");
    EXPECT_EQ(scene.fileText, scene.InstallPrefix() + "c.txt") << "the last path stays shown";
}

#if defined(__linux__)
TEST(UpdateRun, WriteFailureInTheThirdOfFiveNamesItsPath) {
    CTestGame scene;
    const auto entries = FiveEntries();
    scene.WriteArchive(entries);
    std::filesystem::create_directories(scene.game);
    std::filesystem::create_symlink("/dev/full", scene.game / "c.txt");
    scene.RunUpdate();

    ExpectFailedRun(scene, scene.InstallPrefix() + "c.txt の書き込みに失敗しました。");
    ExpectFirstTwoOnly(scene, entries);
    EXPECT_TRUE(std::filesystem::is_symlink(scene.game / "c.txt"));
}
#endif

TEST(UpdateRun, OffsetZeroIsAReadFailureEvenForAnEmptyEntry) {
    for (const uint32_t size : {0u, 5u}) {
        SCOPED_TRACE(size);
        CTestGame scene;
        scene.WriteArchive({{"a.txt", "aaa"}, {"b.txt", std::string(size, 'b'), 0u}});
        scene.RunUpdate();

        ExpectFailedRun(scene, "b.txt の読み込みに失敗しました。");
        EXPECT_EQ(ReadFileBytes(scene.game / "a.txt"), "aaa");
        EXPECT_FALSE(std::filesystem::exists(scene.game / "b.txt"));
    }
}

TEST(UpdateRun, UninstallListProblemsStopBeforeAnythingIsWritten) {
    const struct {
        const char* name;
        std::function<void(CTestGame&)> arrange;
    } cases[] = {
        {"no UnInstList",
         [](CTestGame& s) {
             WriteFileBytes(s.game / "SystemInfo.json", R"({"System":{"Version":"1.01"}})");
         }},
        {"list file missing",
         [](CTestGame& s) { std::filesystem::remove(s.package / "list.json"); }},
        {"list not JSON", [](CTestGame& s) { WriteFileBytes(s.package / "list.json", "{"); }},
        {"no list member", [](CTestGame& s) { WriteFileBytes(s.package / "list.json", "{}"); }},
        {"list an object",
         [](CTestGame& s) { WriteFileBytes(s.package / "list.json", R"({"list":{}})"); }},
        {"list a number",
         [](CTestGame& s) { WriteFileBytes(s.package / "list.json", R"({"list":5})"); }},
        {"list a string",
         [](CTestGame& s) { WriteFileBytes(s.package / "list.json", R"({"list":"a"})"); }},
        {"top level an array",
         [](CTestGame& s) { WriteFileBytes(s.package / "list.json", R"([{"list":[]}])"); }},
        {"and update.dat missing too",
         [](CTestGame& s) {
             std::filesystem::remove(s.package / "list.json");
             std::filesystem::remove(s.package / "update.dat");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        scene.WriteArchive({{"a.txt", "a"}});
        c.arrange(scene);
        const bool hadList = std::filesystem::exists(scene.package / "list.json");
        const std::string list = ReadFileBytes(scene.package / "list.json");
        scene.RunUpdate();

        EXPECT_EQ(scene.Messages(), std::vector<std::string>{kNoList});
        EXPECT_FALSE(std::filesystem::exists(scene.game / "a.txt"));
        EXPECT_EQ(std::filesystem::exists(scene.package / "list.json"), hadList);
        EXPECT_EQ(ReadFileBytes(scene.package / "list.json"), list);
        EXPECT_EQ(scene.InstalledVersion(), "1.01");
        EXPECT_TRUE(scene.closeEnabledAfter);
    }
}

TEST(UpdateRun, ArchiveProblemsShowTheirMessage) {
    const struct {
        const char* name;
        std::function<void(CTestGame&)> arrange;
        std::string message;
    } cases[] = {
        {"update.dat missing",
         [](CTestGame& s) { std::filesystem::remove(s.package / "update.dat"); },
         "アップデートデータがありません。"},
        {"update.dat empty", [](CTestGame& s) { WriteFileBytes(s.package / "update.dat", ""); },
         "Archive Header Size が読み込めません"},
        {"header cut short",
         [](CTestGame& s) {
             WriteFileBytes(s.package / "update.dat", LittleEndian32(40) + "\x03");
         },
         "Archive Header が読み込みに失敗しました"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        c.arrange(scene);
        scene.RunUpdate();
        ExpectFailedRun(scene, c.message);
    }
}

TEST(UpdateRun, WorkerMessagesAreOwnedByTheDialog) {
    CTestGame scene;
    std::filesystem::remove(scene.package / "update.dat");
    WindowHandle dialog = nullptr;
    scene.platform.dialogScript = {[&](CScriptedDialog& d) {
        dialog = &d.Window();
        d.Press(IDOK);
        d.Press(IDCANCEL);
    }};
    AfxWinMain(scene.app);

    const auto boxes = scene.platform.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, dialog);
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[0].caption, L"VarnelUpdate");
}

TEST(UpdateRun, WorkerThatCannotStartEndsTheProgramUnsaved) {
    CTestGame scene;
    scene.WriteArchive({{"a.txt", "a"}});
    scene.platform.failBeginThread = true;
    scene.platform.dialogScript = {[](CScriptedDialog& d) { d.Press(IDOK); }};
    AfxWinMain(scene.app);

    EXPECT_EQ(scene.Messages(),
              std::vector<std::string>{"情報収集スレッドが作成出来ませんでした。"});
    EXPECT_EQ(ReadFileBytes(scene.game / "SystemInfo.json"), CTestGame::kInstalledSystemInfo)
        << "not saved";
    EXPECT_FALSE(std::filesystem::exists(scene.game / "a.txt"));
    const auto events = scene.platform.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "dialog-destroyed"), events.end());
}

} // namespace
