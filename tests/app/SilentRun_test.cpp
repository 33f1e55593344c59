// The unattended run on real files: the dialog's steps without a window, every message in
// the log, the outcome as the exit code; and the dialog's run giving the same codes.
#include "app/CommandLine.h"
#include "patch/UpdateJournal.h"
#include "patch/UpdateMessages.h"
#include "support/TestGame.h"
#include "ui/DialogMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

namespace msg = update_messages;

// The completion message. The log records it as "message: " followed by this text, in both silent
// and dialog runs.
const std::string kDone = "アップデートが完了しました。";
#ifdef _WIN32
// On Windows only the code part is compared, and the system text after it is left unchecked.
// Elsewhere the whole strerror text for ENOENT is expected.
const char* const kFileNotFound = "(Win32 error 2: ";
#else
const char* const kFileNotFound = "(errno 2: No such file or directory)";
#endif

bool Has(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

bool HasStarting(const std::vector<std::string>& events, const std::string& prefix) {
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& e) { return e.starts_with(prefix); });
}

// The fixture's installed version is 1.01 and the package says 1.02. After the run, both game
// files must hold the archive's bytes and the installed version must read 1.02.
TEST(SilentRun, InstallsWithoutAWindowAndLogsEveryStep) {
    CTestGame scene;
    const std::vector<CTestEntry> entries = {
        {"game.exe", PatternBytes(1000, 1)},
        {"a.dat", PatternBytes(3000, 2)},
        {"systemInfo.json", R"({"System":{"Version":"9.9"}})"},
    };
    scene.WriteArchive(entries);
    scene.RunSilently();

    EXPECT_EQ(scene.exitCode, 0);
    EXPECT_TRUE(scene.Messages().empty());
    EXPECT_EQ(scene.platform.DialogsRun(), 0);
    EXPECT_TRUE(ReadFileBytes(scene.game / "game.exe") == entries[0].data);
    EXPECT_TRUE(ReadFileBytes(scene.game / "a.dat") == entries[1].data);
    EXPECT_EQ(scene.InstalledVersion(), "1.02");
    EXPECT_FALSE(std::filesystem::exists(scene.TempLogFile())) << "/log= chose the file";

    const std::vector<std::string> events = CTestGame::LogEvents(scene.LogFile());
    const std::string prefix = scene.InstallPrefix();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.front().starts_with("start: ")) << events.front();
    // Each step is searched for anywhere in the log, so the order among these lines is not
    // checked. Only the first and last lines are pinned to their positions.
    for (const std::string& expected : {
             "installation folder: " + prefix,
             std::string("version: installed 1.01, package 1.02"),
             "staged " + prefix + "game.exe (1000 bytes)",
             "staged " + prefix + "a.dat (3000 bytes)",
             "committed " + prefix + "game.exe",
             "committed " + prefix + "a.dat",
             "message: " + kDone,
         }) {
        EXPECT_TRUE(Has(events, expected)) << expected;
    }
    EXPECT_TRUE(HasStarting(events, "package: ")) << "update.sc, title and version";
    EXPECT_EQ(events.back(), "end: done, exit code 0");
}

// Without /silent the dialog still shows its one box. The log goes to the temporary folder's file,
// and the exit code is still 0.
TEST(SilentRun, TheDialogsRunLogsInTheTemporaryFolderWithTheSameCode) {
    CTestGame scene;
    scene.WriteArchive({{"game.exe", "new"}});
    scene.RunUpdate();
    EXPECT_EQ(scene.exitCode, 0);
    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone}) << "the boxes stay as they are";
    const std::vector<std::string> events = CTestGame::LogEvents(scene.TempLogFile());
    EXPECT_TRUE(Has(events, "staged " + scene.InstallPrefix() + "game.exe (3 bytes)"));
    EXPECT_TRUE(Has(events, "message: " + kDone));
    EXPECT_EQ(events.back(), "end: done, exit code 0");
}

// One failure set up on a fresh scene, with the exit code and texts it must produce.
struct OutcomeCase {
    const char* name;
    std::function<void(CTestGame&)> arrange;
    int exitCode;
    // A part of the message (the whole of it where it names no path).
    std::string message;
    // In the failure's log line: the system's code and text, where one is known.
    std::string logEnd;
};

// The codes follow the published table: 10 already installed, 13 system info, 14 package, 15
// space, 16 in use, 17 read or write. A package version equal to the installed 1.01, or one lower
// such as 0.9, is refused with 10.
std::vector<OutcomeCase> OutcomeCases() {
    return {
        {"already installed", [](CTestGame& s) { s.WriteUpdateSc(L"1.01"); }, 10,
         dialog_messages::kAlreadyInstalled, ""},
            {"a later version installed", [](CTestGame& s) { s.WriteUpdateSc(L"0.9"); }, 10,
             dialog_messages::kAlreadyInstalled, ""},
            {"no uninstall list",
             [](CTestGame& s) { std::filesystem::remove(s.package / "list.json"); }, 13,
             msg::kNoUninstallList, ""},
            {"update.dat missing",
             [](CTestGame& s) { std::filesystem::remove(s.package / "update.dat"); }, 14,
             msg::kNoUpdateData, kFileNotFound},
            {"update.dat cut off",
             [](CTestGame& s) {
                 // The archive is rewritten with a 5000-byte entry and then shortened by 100
                 // bytes. The expected message is a read failure of game.exe.
                 s.WriteArchive({{"game.exe", PatternBytes(5000, 3)}});
                 std::filesystem::resize_file(s.package / "update.dat",
                                              std::filesystem::file_size(s.package / "update.dat") -
                                                  100);
             },
             14, "game.exe の読み込みに失敗しました。", ""},
            {"an entry's checksum wrong",
             [](CTestGame& s) {
                 // update.sc names crc32c as the integrity check. The entry carries a stored
                 // checksum of 1234 that does not match its bytes, so game.exe is reported as
                 // damaged.
                 s.WriteUpdateSc(L"1.02", L"INTEGRITY=crc32c\r\n");
                 s.WriteArchive({{"game.exe", "bytes", std::nullopt, std::nullopt, 1234u}}, true);
             },
             14, "game.exe が壊れています。", ""},
            {"not enough space", [](CTestGame& s) { s.files.freeBytes = 1000; }, 15,
             "ディスクの空き容量が不足しています。", ""},
            {"a file in use",
             [](CTestGame& s) {
                 // An old game.exe exists and is marked held, with game.exe named as its holder.
                 WriteFileBytes(s.game / "game.exe", "old");
                 s.files.held = {"/game.exe"};
                 s.files.holders = {L"game.exe"};
             },
             16, "game.exe は他のプログラムが使用中です。", ""},
#if !defined(_WIN32)
            {"a staged file cannot be written", [](CTestGame& s) { s.files.diskFullFor = "/e0"; },
             17, "game.exe の書き込みに失敗しました。", "(errno 28: No space left on device)"},
#endif
            {"the commit cannot move a file",
             [](CTestGame& s) {
                 // Only a scripted "move" onto game.exe fails, so staging succeeds and the failure
                 // comes from the commit step.
                 s.files.failWhen = [](const std::string& line) {
                     return line.starts_with("move ") && line.ends_with("/game.exe");
                 };
             },
             17, "game.exe の書き込みに失敗しました。", ""},
    };
}

// Every case runs twice on its own fresh scene, once silent and once through the dialog. The exit
// code must be the same in both modes.
TEST(SilentRun, EachOutcomeHasItsCodeSilentOrNot) {
    for (const OutcomeCase& c : OutcomeCases()) {
        for (const bool silent : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (silent ? ", silent" : ", dialog"));
            CTestGame scene;
            // The default archive is written first, so each arrange only changes what its case is
            // about. Cases that call WriteArchive themselves replace it.
            scene.WriteArchive({{"game.exe", "new bytes"}});
            c.arrange(scene);
            // The snapshot is taken after arrange, so files arrange wrote (such as the old
            // game.exe) are part of the baseline the run must leave untouched.
            const auto before = scene.Snapshot();
            if (silent) {
                scene.RunSilently();
            } else {
                scene.RunUpdate();
            }
            EXPECT_EQ(scene.exitCode, c.exitCode);
            const std::vector<std::string> messages = scene.Messages();
            if (silent) {
                EXPECT_TRUE(messages.empty());
                EXPECT_EQ(scene.platform.DialogsRun(), 0);
            } else {
                ASSERT_EQ(messages.size(), 1u);
                // Only part of the message is sought, since some messages also carry a path.
                EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
            }
            const std::vector<std::string> events =
                CTestGame::LogEvents(silent ? scene.LogFile() : scene.TempLogFile());
            const auto failure =
                std::find_if(events.begin(), events.end(),
                             [](const std::string& e) { return e.starts_with("failure: "); });
            ASSERT_NE(failure, events.end());
            // Only the message's first line is sought. For a one-line message, find returns npos
            // and substr(0, npos) takes the whole text.
            EXPECT_NE(failure->find(c.message.substr(0, c.message.find('\n'))), std::string::npos)
                << *failure;
            // An empty logEnd is found at position 0 of any string, so cases without a system code
            // pass this check.
            EXPECT_NE(failure->find(c.logEnd), std::string::npos) << *failure;
            EXPECT_TRUE(events.back().ends_with(", exit code " + std::to_string(c.exitCode)))
                << events.back();
            EXPECT_EQ(scene.Snapshot(), before) << "the game's files are as before";
        }
    }
}

// A leftover staging folder holding a half-written e0 marks an interrupted earlier run. The
// package version equals the installed 1.01, so once the run is undone nothing more is installed.
// The outcome is then recovered (18) rather than already installed (10).
TEST(SilentRun, ARecoveredStartThatInstallsNothingMoreSaysSo) {
    CTestGame scene;
    scene.WriteUpdateSc(L"1.01");
    const CStringUTF8 staging = StagingFolderPath(CStringUTF8(scene.InstallPrefix()));
    std::filesystem::create_directories(Utf8Path(CStringUTF8(staging).ToStdString()));
    WriteFileBytes(Utf8Path(CStringUTF8(staging).ToStdString()) / "e0", "half");
    scene.RunSilently();

    EXPECT_EQ(scene.exitCode, 18);
    EXPECT_TRUE(scene.Messages().empty());
    const std::vector<std::string> events = CTestGame::LogEvents(scene.LogFile());
    EXPECT_TRUE(Has(events, "recovery: an interrupted update was undone"));
    EXPECT_TRUE(Has(
        events, "message: 前回のアップデートが中断されたため、アップデート前の状態に戻しました。"));
    EXPECT_EQ(events.back(), "end: recovered-previous-run, exit code 18");
}

// /log= names a file in a folder that does not exist. The run still installs and returns 0, and it
// does not create the folder.
TEST(SilentRun, ALogThatCannotBeWrittenNeverFailsTheRun) {
    CTestGame scene;
    scene.WriteArchive({{"game.exe", "new"}});
    const std::filesystem::path nowhere = scene.root.Path() / "no such folder" / "x.log";
    scene.exitCode =
        AfxWinMain(scene.app, (L"/silent /log=\"" + Utf8ToWide(Utf8Of(nowhere)) + L"\"").c_str());
    EXPECT_EQ(scene.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(scene.game / "game.exe"), "new");
    EXPECT_FALSE(std::filesystem::exists(nowhere.parent_path()));
}

// An unknown argument together with /silent gives usage (2) with no box. The argument is recorded
// in the log and nothing is installed, so the version stays 1.01.
TEST(SilentRun, AnUnknownArgumentWithSilentGoesToTheLogOnly) {
    CTestGame scene;
    scene.RunSilently(L"/force");
    EXPECT_EQ(scene.exitCode, 2);
    EXPECT_TRUE(scene.Messages().empty());
    EXPECT_EQ(scene.InstalledVersion(), "1.01");
    const std::vector<std::string> events = CTestGame::LogEvents(scene.LogFile());
    EXPECT_TRUE(Has(events, "unknown argument: /force"));
    EXPECT_EQ(events.back(), "end: usage, exit code 2");
}

} // namespace
