// A run that fails: one message from the worker, the files written before it stay, the
// uninstall list and the installed version stay as they were, and only the close button
// is enabled afterwards.
#include "patch/ReadOnlyFile.h"
#include "patch/UpdateBench.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string kNoList = "アンインストール情報の取得に失敗しました。";

// The state every failed run leaves behind, whatever failed.
void ExpectFailedRun(CUpdateBench& bench, const std::string& message) {
    EXPECT_EQ(bench.Messages(), std::vector<std::string>{message});
    EXPECT_EQ(ReadFileBytes(bench.package / "list.json"), CUpdateBench::kUninstallList)
        << "the list is saved only after a fully successful run";
    EXPECT_EQ(bench.InstalledVersion(), "1.01");
    EXPECT_FALSE(bench.updateEnabledAfter);
    EXPECT_TRUE(bench.closeEnabledAfter);
}

std::vector<CTestEntry> FiveEntries() {
    return {{"a.txt", PatternBytes(10, 1)},
            {"b.txt", PatternBytes(0x200010, 2)},
            {"c.txt", PatternBytes(30, 3)},
            {"d.txt", PatternBytes(40, 4)},
            {"e.txt", PatternBytes(50, 5)}};
}

void ExpectFirstTwoOnly(CUpdateBench& bench, const std::vector<CTestEntry>& entries) {
    EXPECT_TRUE(ReadFileBytes(bench.game / "a.txt") == entries[0].data);
    EXPECT_TRUE(ReadFileBytes(bench.game / "b.txt") == entries[1].data);
    EXPECT_FALSE(std::filesystem::exists(bench.game / "d.txt"));
    EXPECT_FALSE(std::filesystem::exists(bench.game / "e.txt"));
}

TEST(UpdateRun, CreateFailureInTheThirdOfFiveLeavesItUntouched) {
    CUpdateBench bench;
    const auto entries = FiveEntries();
    bench.WriteArchive(entries);
    WriteFileBytes(bench.game / "c.txt", "installed c");
    {
        CReadOnlyFile readOnly(bench.game / "c.txt");
        if (!readOnly.Holds()) {
            GTEST_SKIP() << "this system lets root write read-only files (Wine run as root); "
                            "the Wine end-to-end test makes the file immutable instead";
        }
        bench.RunUpdate();
    }
    ExpectFailedRun(bench, bench.InstallPrefix() + "c.txt の作成に失敗しました。");
    ExpectFirstTwoOnly(bench, entries);
    EXPECT_EQ(ReadFileBytes(bench.game / "c.txt"), "installed c");
    EXPECT_EQ(bench.fileText, bench.InstallPrefix() + "c.txt") << "the last path stays shown";
}

#if defined(__linux__)
TEST(UpdateRun, WriteFailureInTheThirdOfFiveNamesItsPath) {
    CUpdateBench bench;
    const auto entries = FiveEntries();
    bench.WriteArchive(entries);
    std::filesystem::create_directories(bench.game);
    std::filesystem::create_symlink("/dev/full", bench.game / "c.txt");
    bench.RunUpdate();

    ExpectFailedRun(bench, bench.InstallPrefix() + "c.txt の書き込みに失敗しました。");
    ExpectFirstTwoOnly(bench, entries);
    EXPECT_TRUE(std::filesystem::is_symlink(bench.game / "c.txt"));
}
#endif

TEST(UpdateRun, OffsetZeroIsAReadFailureEvenForAnEmptyEntry) {
    for (const uint32_t size : {0u, 5u}) {
        SCOPED_TRACE(size);
        CUpdateBench bench;
        bench.WriteArchive({{"a.txt", "aaa"}, {"b.txt", std::string(size, 'b'), 0u}});
        bench.RunUpdate();

        ExpectFailedRun(bench, "b.txt の読み込みに失敗しました。");
        EXPECT_EQ(ReadFileBytes(bench.game / "a.txt"), "aaa");
        EXPECT_FALSE(std::filesystem::exists(bench.game / "b.txt"));
    }
}

TEST(UpdateRun, UninstallListProblemsStopBeforeAnythingIsWritten) {
    const struct {
        const char* name;
        std::function<void(CUpdateBench&)> arrange;
    } cases[] = {
        {"no UnInstList",
         [](CUpdateBench& b) {
             WriteFileBytes(b.game / "SystemInfo.json", R"({"System":{"Version":"1.01"}})");
         }},
        {"list file missing",
         [](CUpdateBench& b) { std::filesystem::remove(b.package / "list.json"); }},
        {"list not JSON", [](CUpdateBench& b) { WriteFileBytes(b.package / "list.json", "{"); }},
        {"no list member", [](CUpdateBench& b) { WriteFileBytes(b.package / "list.json", "{}"); }},
        {"list an object",
         [](CUpdateBench& b) { WriteFileBytes(b.package / "list.json", R"({"list":{}})"); }},
        {"list a number",
         [](CUpdateBench& b) { WriteFileBytes(b.package / "list.json", R"({"list":5})"); }},
        {"list a string",
         [](CUpdateBench& b) { WriteFileBytes(b.package / "list.json", R"({"list":"a"})"); }},
        {"top level an array",
         [](CUpdateBench& b) { WriteFileBytes(b.package / "list.json", R"([{"list":[]}])"); }},
        {"and update.dat missing too",
         [](CUpdateBench& b) {
             std::filesystem::remove(b.package / "list.json");
             std::filesystem::remove(b.package / "update.dat");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUpdateBench bench;
        bench.WriteArchive({{"a.txt", "a"}});
        c.arrange(bench);
        const bool hadList = std::filesystem::exists(bench.package / "list.json");
        const std::string list = ReadFileBytes(bench.package / "list.json");
        bench.RunUpdate();

        EXPECT_EQ(bench.Messages(), std::vector<std::string>{kNoList});
        EXPECT_FALSE(std::filesystem::exists(bench.game / "a.txt"));
        EXPECT_EQ(std::filesystem::exists(bench.package / "list.json"), hadList);
        EXPECT_EQ(ReadFileBytes(bench.package / "list.json"), list);
        EXPECT_EQ(bench.InstalledVersion(), "1.01");
        EXPECT_TRUE(bench.closeEnabledAfter);
    }
}

TEST(UpdateRun, ArchiveProblemsShowTheirMessage) {
    const struct {
        const char* name;
        std::function<void(CUpdateBench&)> arrange;
        std::string message;
    } cases[] = {
        {"update.dat missing",
         [](CUpdateBench& b) { std::filesystem::remove(b.package / "update.dat"); },
         "アップデートデータがありません。"},
        {"update.dat empty", [](CUpdateBench& b) { WriteFileBytes(b.package / "update.dat", ""); },
         "Archive Header Size が読み込めません"},
        {"header cut short",
         [](CUpdateBench& b) {
             WriteFileBytes(b.package / "update.dat", LittleEndian32(40) + "\x03");
         },
         "Archive Header が読み込みに失敗しました"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUpdateBench bench;
        c.arrange(bench);
        bench.RunUpdate();
        ExpectFailedRun(bench, c.message);
    }
}

TEST(UpdateRun, WorkerMessagesAreOwnedByTheDialog) {
    CUpdateBench bench;
    std::filesystem::remove(bench.package / "update.dat");
    WindowHandle dialog = nullptr;
    bench.platform.dialogScript = {[&](CScriptedDialog& d) {
        dialog = &d.Window();
        d.Press(IDOK);
        d.Press(IDCANCEL);
    }};
    AfxWinMain(bench.app);

    const auto boxes = bench.platform.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, dialog);
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[0].caption, L"VarnelUpdate");
}

TEST(UpdateRun, WorkerThatCannotStartEndsTheProgramUnsaved) {
    CUpdateBench bench;
    bench.WriteArchive({{"a.txt", "a"}});
    bench.platform.failBeginThread = true;
    bench.platform.dialogScript = {[](CScriptedDialog& d) { d.Press(IDOK); }};
    AfxWinMain(bench.app);

    EXPECT_EQ(bench.Messages(),
              std::vector<std::string>{"情報収集スレッドが作成出来ませんでした。"});
    EXPECT_EQ(ReadFileBytes(bench.game / "SystemInfo.json"), CUpdateBench::kInstalledSystemInfo)
        << "not saved";
    EXPECT_FALSE(std::filesystem::exists(bench.game / "a.txt"));
    const auto events = bench.platform.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "dialog-destroyed"), events.end());
}

} // namespace
