// A run that fails, wherever it fails: one message, the game's folder, the uninstall list
// and SystemInfo.json exactly as before, and only the close button enabled afterwards.
#include "support/RecordingFileSystem.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every case in UninstallListProblemsStopBeforeAnythingIsWritten expects this same message,
// whichever part of the uninstall list is wrong.
const std::string kNoList = "アンインストール情報の取得に失敗しました。";

// The state every failed run leaves behind, whatever failed: one message, the game's and
// the package's folders byte for byte as before (SystemInfo.json is not even rewritten),
// nothing of the transaction left, and only the close button enabled.
void ExpectFailedRun(CTestGame& scene, const std::string& message,
                     const std::map<std::string, std::string>& before) {
    EXPECT_EQ(scene.Messages(), std::vector<std::string>{message});
    EXPECT_EQ(scene.Snapshot(), before);
    // A successful run in UpdateRunProgress_test.cpp ends with this same pair: update disabled and
    // close enabled. So these two checks only confirm the failure did not leave the buttons in
    // some other state; the message and the snapshot are what tell a failure apart.
    EXPECT_FALSE(scene.updateEnabledAfter);
    EXPECT_TRUE(scene.closeEnabledAfter);
}

// b.txt is 16 bytes over one 2 MiB copy chunk (0x200000), so it takes two chunks. The staged
// copies are named e plus the entry's index. For example, "/e2" is c.txt, "/e1" is b.txt and "/e3"
// is d.txt, which is how the failWhen cases below pick their file.
std::vector<CTestEntry> FiveEntries() {
    return {{"a.txt", PatternBytes(10, 1)},
            {"b.txt", PatternBytes(0x200010, 2)},
            {"c.txt", PatternBytes(30, 3)},
            {"d.txt", PatternBytes(40, 4)},
            {"e.txt", PatternBytes(50, 5)}};
}

// Every way the run and its commit can fail, at every stage: each shows its message and
// leaves the folders as they were, with the installed a.txt and c.txt untouched.
TEST(UpdateRun, EveryFailureLeavesTheFoldersAsBefore) {
    // The message lambdas capture this by copy, because the install prefix differs per scene and
    // can only be built once the scene exists.
    const auto prefix = [](CTestGame& s) { return s.InstallPrefix(); };
    const struct {
        const char* name;
        // The second argument is the same object as scene.files (see the loop), passed so a case
        // can set failures on it before the run starts.
        std::function<void(CTestGame&, CRecordingFileSystem&)> arrange;
        std::function<std::string(CTestGame&)> message;
    } cases[] =
    { {"offset zero in the third entry",
       [](CTestGame& s, CRecordingFileSystem&) {
           auto entries = FiveEntries();
           // Only the offset changes; the data stays in place. The run reports this as c.txt's
           // read failure, and a.txt and b.txt must not have reached the folder by then.
           entries[2].offset = 0u;
           s.WriteArchive(entries);
       },
       [](CTestGame&) { return std::string("c.txt の読み込みに失敗しました。"); }},
      {"a name that is not a plain file",
       [](CTestGame& s, CRecordingFileSystem&) {
           auto entries = FiveEntries();
           // CON is one of the device names refused before staging, as in
           // UpdateRunChecks_test.cpp. Here it sits fourth, after three entries whose names are
           // fine.
           entries[3].rawName = "CON";
           s.WriteArchive(entries);
       },
       [=](CTestGame& s) { return prefix(s) + "CON の作成に失敗しました。"; }},
      {"an entry named like the uninstall list",
       [](CTestGame& s, CRecordingFileSystem&) {
           // UnInstList is pointed at game/List.json instead of the default, so an entry can
           // collide with the list's own file.
           WriteFileBytes(s.game / "SystemInfo.json",
                          R"({"System":{"Version":"1.01","UnInstList":)" +
                              JsonQuoted(Utf8Of(s.game / "List.json")) + "}}");
           WriteFileBytes(s.game / "List.json", CTestGame::kUninstallList);
           auto entries = FiveEntries();
           // The name differs from List.json only in case, and it is still refused as a create
           // failure. So the comparison with the list's path ignores case.
           entries[4].rawName = "LIST.JSON";
           s.WriteArchive(entries);
       },
       [=](CTestGame& s) { return prefix(s) + "LIST.JSON の作成に失敗しました。"; }},
      {"a read-only file to replace",
       [](CTestGame& s, CRecordingFileSystem&) {
           // The write bits are removed from the installed c.txt (written by the loop before
           // arrange runs), so replacing it fails with c.txt's create message.
           std::filesystem::permissions(s.game / "c.txt", std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::group_read);
       },
       [=](CTestGame& s) { return prefix(s) + "c.txt の作成に失敗しました。"; }},
      {"a staged file that cannot be created",
       [](CTestGame&, CRecordingFileSystem& files) {
           // The predicate sees each recorded file-system line. Matching the staged name e2 fails
           // the creation of the copy of c.txt, the third entry.
           files.failWhen = [](const std::string& line) { return line.ends_with("/e2"); };
       },
       [=](CTestGame& s) { return prefix(s) + "c.txt の作成に失敗しました。"; }},
#if defined(__linux__)
      {"a full disk while staging",
       [](CTestGame&, CRecordingFileSystem& files) { files.diskFullFor = "/e1"; },
       [=](CTestGame& s) { return prefix(s) + "b.txt の書き込みに失敗しました。"; }},
#endif
      {"a staged file whose flush fails",
       [](CTestGame&, CRecordingFileSystem& files) {
           // With the volume flush off, each staged file gets its own "flush" line, so the failure
           // can target e3, the copy of d.txt.
           files.volumeFlush = false;
           files.failWhen = [](const std::string& line) {
               return line.starts_with("flush ") && line.ends_with("/e3");
           };
       },
       [=](CTestGame& s) { return prefix(s) + "d.txt の書き込みに失敗しました。"; }},
      {"not enough free space",
       [](CTestGame&, CRecordingFileSystem& files) { files.freeBytes = 1536u * 1024; },
       [](CTestGame&) {
           // The free space shown is freeBytes, 1536 KiB, which prints as 1.5 MB. The required
           // figure is whatever the run computed for the five entries.
           return std::string("ディスクの空き容量が不足しています。\n必要な空き容量: 3.0 MB\n"
                              "空き容量: 1.5 MB");
       }},
      {"a file held by another program",
       [](CTestGame&, CRecordingFileSystem& files) {
           // The holders' names are joined with 、 in the order given, followed by a space, in the
           // message.
           files.held = {"/c.txt"};
           files.holders = {L"Game Helper", L"ウイルス対策"};
       },
       [=](CTestGame& s) {
           return prefix(s) + "c.txt は他のプログラムが使用中です。\nGame Helper、ウイルス対策 "
                              "を終了してから再度実行してください。";
       }},
      {"a held file whose holder has no name",
       [](CTestGame&, CRecordingFileSystem& files) { files.held = {"/a.txt"}; },
       [=](CTestGame& s) {
           // With no holder names set, a generic phrase stands where the names would go.
           return prefix(s) + "a.txt は他のプログラムが使用中です。\n使用中のプログラム "
                              "を終了してから再度実行してください。";
       }},
      {"the journal cannot be written",
       [](CTestGame&, CRecordingFileSystem& files) {
           // The journal is written under the game's folder, so the message carries the install
           // prefix.
           files.failWhen = [](const std::string& line) { return line.ends_with("/journal"); };
       },
       [=](CTestGame& s) { return prefix(s) + "VarnelUpdate.journal の書き込みに失敗しました。"; }},
      {"the uninstall list's save at the commit",
       [](CTestGame&, CRecordingFileSystem& files) {
           // The list is saved to a temporary name and flushed before it replaces list.json. Its
           // message has no install prefix, because the list lives in the package folder.
           files.failWhen = [](const std::string& line) {
               return line.starts_with("flush ") && line.ends_with("list.json.VarnelUpdate-new");
           };
       },
       [](CTestGame&) { return std::string("list.json の書き込みに失敗しました。"); }},
      {"SystemInfo.json's save at the commit",
       [](CTestGame&, CRecordingFileSystem& files) {
           // SystemInfo.json is first created inside the staging folder; failing that creation
           // stops the commit.
           files.failWhen = [](const std::string& line) {
               return line.starts_with("create ") && line.ends_with("staging/SystemInfo.json");
           };
       },
       [=](CTestGame& s) { return prefix(s) + "SystemInfo.json の書き込みに失敗しました。"; }},
      {"a move half way through the commit",
       [](CTestGame&, CRecordingFileSystem& files) {
           // Moves that happened before d.txt's must be undone for the snapshot to match,
           // including the installed a.txt and c.txt.
           files.failWhen = [](const std::string& line) {
               return line.starts_with("move ") && line.ends_with("/d.txt");
           };
       },
       [=](CTestGame& s) { return prefix(s) + "d.txt の書き込みに失敗しました。"; }},
      {"the commit record",
       [](CTestGame&, CRecordingFileSystem& files) {
           files.failWhen = [](const std::string& line) {
               // The commit record's flush is the last step. Even this late failure must restore
               // every file, not leave the new game.
               return line.starts_with("flush ") && line.ends_with("/VarnelUpdate.journal");
           };
       },
       [=](CTestGame& s) { return prefix(s) + "VarnelUpdate.journal の書き込みに失敗しました。"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        CRecordingFileSystem& files = scene.files;
        scene.WriteArchive(FiveEntries());
        // a.txt and c.txt are installed before arrange so that the read-only, held-file and
        // mid-commit cases have real files to replace.
        WriteFileBytes(scene.game / "a.txt", "installed a");
        WriteFileBytes(scene.game / "c.txt", "installed c");
        c.arrange(scene, files);
        // The snapshot is taken after arrange, so the planted changes (read-only bits, the custom
        // SystemInfo.json) count as part of "before".
        const auto before = scene.Snapshot();
        scene.RunUpdate();
        // The message is built after the run because its prefix depends on this scene's folders.
        ExpectFailedRun(scene, c.message(scene), before);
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
             // With update.dat also gone the message is still the list's, so the list is checked
             // before the archive is opened.
             std::filesystem::remove(s.package / "update.dat");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        scene.WriteArchive({{"a.txt", "a"}});
        c.arrange(scene);
        // Whether the list existed, and its bytes, are read after arrange, so a case that deletes
        // or corrupts list.json is compared with its own starting state.
        const bool hadList = std::filesystem::exists(scene.package / "list.json");
        const std::string list = ReadFileBytes(scene.package / "list.json");
        scene.RunUpdate();

        EXPECT_EQ(scene.Messages(), std::vector<std::string>{kNoList});
        EXPECT_FALSE(std::filesystem::exists(scene.game / "a.txt"));
        EXPECT_EQ(std::filesystem::exists(scene.package / "list.json"), hadList);
        EXPECT_EQ(ReadFileBytes(scene.package / "list.json"), list);
        EXPECT_EQ(scene.InstalledVersion(), "1.01");
        EXPECT_TRUE(scene.closeEnabledAfter);
        // Only SystemInfo.json remains in the game's folder, so neither staging nor the journal
        // was started.
        EXPECT_EQ(FolderNames(scene.game), std::vector<std::string>{"SystemInfo.json"});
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
             // A length field followed by one byte makes a header that is cut short.
             WriteFileBytes(s.package / "update.dat", LittleEndian32(40) + "\x03");
         },
         "Archive Header が読み込みに失敗しました"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        c.arrange(scene);
        const auto before = scene.Snapshot();
        scene.RunUpdate();
        ExpectFailedRun(scene, c.message, before);
    }
}

TEST(UpdateRun, WorkerMessagesAreOwnedByTheDialog) {
    CTestGame scene;
    std::filesystem::remove(scene.package / "update.dat");
    WindowHandle dialog = nullptr;
    // The script presses OK to start the run, then Cancel once the worker's message box has
    // returned, so the dialog closes.
    scene.platform.dialogScript = {[&](CScriptedDialog& d) {
        dialog = &d.Window();
        d.Press(IDOK);
        d.Press(IDCANCEL);
    }};
    AfxWinMain(scene.app);

    const auto boxes = scene.platform.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box must be owned by the dialog's window, taken from the script, and not by the worker
    // or the desktop.
    EXPECT_EQ(boxes[0].owner, dialog);
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[0].caption, L"VarnelUpdate");
}

TEST(UpdateRun, WorkerThatCannotStartEndsTheProgramUnsaved) {
    CTestGame scene;
    scene.WriteArchive({{"a.txt", "a"}});
    // When the worker thread cannot be started, the program ends through the dialog without saving
    // SystemInfo.json and without copying anything.
    scene.platform.failBeginThread = true;
    scene.platform.dialogScript = {[](CScriptedDialog& d) { d.Press(IDOK); }};
    AfxWinMain(scene.app);

    EXPECT_EQ(scene.Messages(),
              std::vector<std::string>{"情報収集スレッドが作成出来ませんでした。"});
    EXPECT_EQ(ReadFileBytes(scene.game / "SystemInfo.json"), CTestGame::kInstalledSystemInfo)
        << "not saved";
    EXPECT_FALSE(std::filesystem::exists(scene.game / "a.txt"));
    const auto events = scene.platform.Events();
    // Finding the destroyed-dialog event shows the window was torn down, even though no update
    // ran.
    EXPECT_NE(std::find(events.begin(), events.end(), "dialog-destroyed"), events.end());
}

} // namespace
