// The update dialog as the user meets it: its set-up, the keys and buttons in each state,
// and its painting when minimised.
#include "support/TestGame.h"

#include <gtest/gtest.h>

namespace {

const std::string kDone = "アップデートが完了しました。";
const IconHandle kAppIcon = reinterpret_cast<IconHandle>(uintptr_t(0x10000 + 128));

TEST(UpdateDialog, SetUpShowsTitleVersionAndFolderWithEmptyProgress) {
    CTestGame scene;
    bool checked = false;
    scene.platform.dialogScript = {[&](CScriptedDialog& d) {
        EXPECT_TRUE(d.Window().visible);
        EXPECT_EQ(d.Window().text, L"Varnel ゲーム 1.02 アップデート");
        EXPECT_EQ(d.TextOf(1000), L"Varnel ゲーム 1.02");
        EXPECT_EQ(Narrow(d.TextOf(1001)), scene.InstallPrefix());
        EXPECT_EQ(d.TextOf(1004), L"") << "the template's placeholder is gone";
        EXPECT_EQ(d.TextOf(1005), L"");
        EXPECT_EQ(d.Item(1003).progressRange, 0x00640000u);
        EXPECT_EQ(d.Item(1003).progressPos, 0);
        EXPECT_EQ(d.Window().bigIcon, kAppIcon);
        EXPECT_EQ(d.Window().smallIcon, kAppIcon);
        EXPECT_TRUE(d.IsEnabled(IDOK));
        EXPECT_TRUE(d.IsEnabled(IDCANCEL));
        checked = true;
        d.Press(IDCANCEL);
    }};
    AfxWinMain(scene.app);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(scene.platform.MessageBoxes().empty());
}

TEST(UpdateDialog, InstalledVersionRefusesBeforeTheDialogIsShown) {
    for (const wchar_t* version : {L"1.01", L"1.010", L"1.0", L"", L"0.99"}) {
        SCOPED_TRACE(Narrow(version));
        CTestGame scene;
        scene.WriteUpdateSc(version);
        AfxWinMain(scene.app);

        EXPECT_EQ(scene.Messages(),
                  std::vector<std::string>{"既にこのバージョンはインストールされています。"});
        const auto events = scene.platform.Events();
        EXPECT_EQ(std::find(events.begin(), events.end(), "dialog-shown"), events.end());
        EXPECT_EQ(ReadFileBytes(scene.game / "SystemInfo.json"), CTestGame::kInstalledSystemInfo)
            << "not saved";
    }
}

TEST(UpdateDialog, EscapeInTheReadyStateClosesWithoutUpdating) {
    CTestGame scene;
    scene.WriteArchive({{"a.txt", "a"}});
    scene.platform.dialogScript = {[](CScriptedDialog& d) { d.Press(IDCANCEL); }};
    AfxWinMain(scene.app);

    EXPECT_TRUE(scene.platform.MessageBoxes().empty());
    EXPECT_FALSE(std::filesystem::exists(scene.game / "a.txt"));
    EXPECT_EQ(scene.InstalledVersion(), "1.01");
}

TEST(UpdateDialog, NothingClosesOrRestartsTheDialogDuringARun) {
    CTestGame scene;
    scene.WriteArchive({{"a.txt", "a"}, {"b.txt", "b"}});
    scene.platform.holdWorkerUntilDialogWaits = true;
    bool pressedDuringRun = false;
    scene.platform.dialogScript = {[&](CScriptedDialog& d) {
        // Runs on the dialog's thread from inside its wait, while the worker is held.
        scene.platform.PostToDialogThread([&] {
            EXPECT_FALSE(d.IsEnabled(IDOK));
            EXPECT_FALSE(d.IsEnabled(IDCANCEL));
            d.Press(IDCANCEL); // Escape or the close button
            d.Press(IDOK);     // Enter or the update button
            EXPECT_FALSE(d.Window().ended);
            pressedDuringRun = true;
        });
        d.Press(IDOK);
        EXPECT_FALSE(d.Window().ended);
        d.Press(IDCANCEL);
    }};
    AfxWinMain(scene.app);

    EXPECT_TRUE(pressedDuringRun);
    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone}) << "one run, completed";
    EXPECT_EQ(scene.ListedNames().size(), 3u);
    EXPECT_EQ(scene.InstalledVersion(), "1.02");
}

TEST(UpdateDialog, AfterARunEnterDoesNothingAndEscapeCloses) {
    CTestGame scene;
    scene.WriteArchive({{"a.txt", "a"}});
    scene.platform.dialogScript = {[](CScriptedDialog& d) {
        d.Press(IDOK);
        d.Press(IDOK);
        EXPECT_FALSE(d.Window().ended);
        d.Press(IDCANCEL);
        EXPECT_TRUE(d.Window().ended);
    }};
    AfxWinMain(scene.app);

    EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(scene.LogOf("text:1004:" + scene.InstallPrefix() + "a.txt").size(), 1u)
        << "the worker ran once";
}

TEST(UpdateDialog, MinimisedDialogDrawsItsIconCentred) {
    const struct {
        WindowRect client;
        std::string drawnAt;
    } cases[] = {
        {{0, 0, 100, 60}, "34,14"}, // (100 - 32 + 1) / 2, (60 - 32 + 1) / 2
        {{0, 0, 33, 32}, "1,0"},
        {{0, 0, 0, 0}, "-15,-15"}, // integer division truncates toward zero
    };
    for (const auto& c : cases) {
        CTestGame scene;
        scene.platform.iconic = true;
        scene.platform.clientRect = c.client;
        scene.platform.dialogScript = {[&](CScriptedDialog& d) {
            EXPECT_TRUE(scene.platform.Paint());
            EXPECT_EQ(scene.platform.QueryDragIcon(), kAppIcon);
            d.Press(IDCANCEL);
        }};
        AfxWinMain(scene.app);

        const auto log = scene.platform.Log();
        const auto begin = std::find(log.begin(), log.end(), "begin-paint");
        ASSERT_NE(begin, log.end());
        EXPECT_EQ(
            std::vector<std::string>(begin, begin + 4),
            (std::vector<std::string>{"begin-paint", "erase:6000",
                                      "draw-icon:6000:" + c.drawnAt + ":10080", "end-paint:5000"}));
    }
}

TEST(UpdateDialog, RestoredDialogIsPaintedByTheSystem) {
    CTestGame scene;
    scene.platform.dialogScript = {[&](CScriptedDialog& d) {
        EXPECT_FALSE(scene.platform.Paint());
        d.Press(IDCANCEL);
    }};
    AfxWinMain(scene.app);
    EXPECT_TRUE(scene.LogOf("begin-paint").empty());
    EXPECT_TRUE(scene.LogOf("draw-icon").empty());
}

} // namespace
