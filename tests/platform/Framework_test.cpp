// The framework stand-in over the scripted platform: message boxes, the modal dialog
// and its data exchange, controls, the application run, threads.
#include "platform/DialogEx.h"
#include "platform/WinApp.h"
#include "support/ScriptedPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// The Win32 value of the information icon flag, so a message box type can already carry an icon.
constexpr unsigned kMbIconInformation = 0x40;

class Framework : public ::testing::Test {
protected:
    CScriptedPlatform m_platform;
    // Declared after m_platform, m_scope is built after and destroyed before the platform it is
    // given.
    CPlatformScope m_scope{m_platform};
};

// --- message boxes ----------------------------------------------------------------------------

TEST_F(Framework, MessageBoxAddsTheExclamationIconOnlyWhenNoIconIsGiven) {
    CWinApp app;
    app.m_strAppName = L"MyPatch";
    // UTF-8 text with a line break must reach the box as the same wide text, with the
    // application's name as caption and no owner.
    AfxMessageBox(CStringUTF8("一行目\n二行目"), MB_OK);
    AfxMessageBox(L"info", MB_OK | kMbIconInformation);
    const auto boxes = m_platform.MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"一行目\n二行目");
    EXPECT_EQ(boxes[0].caption, L"MyPatch");
    // No icon bits were given, so the exclamation icon was added; the second box already had one
    // and keeps its type.
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[1].type, MB_OK | kMbIconInformation);
}

TEST_F(Framework, MessageBoxIsOwnedByTheMainWindowWhileItHasOne) {
    CWinApp app;
    CWnd main;
    app.m_pMainWnd = &main;
    AfxMessageBox(L"before"); // the main window object exists, its window does not yet
    VarnelWindow window;
    main.m_hWnd = &window;
    AfxMessageBox(L"during");
    const auto boxes = m_platform.MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    // Once m_hWnd is set, the box is owned by that window.
    EXPECT_EQ(boxes[1].owner, &window);
}

// --- the application run -----------------------------------------------------------------------

class CRecordingApp : public CWinApp {
public:
    BOOL InitInstance() override {
        nameDuringRun = m_strAppName.Wide();
        if (failure) {
            throw std::runtime_error("broken");
        }
        // Returning FALSE ends the run at once, with the exit code 0 that the test below expects.
        return FALSE;
    }
    std::wstring nameDuringRun;
    bool failure = false;
};

TEST_F(Framework, RunNamesTheApplicationAfterTheExecutable) {
    const struct {
        std::wstring modulePath;
        std::wstring name;
    } cases[] = {
        {L"C:\\Update\\VarnelUpdate.exe", L"VarnelUpdate"},
        {L"C:\\Update\\My.Patch.exe", L"My.Patch"},
        {L"D:\\パッチ\\更新プログラム.EXE", L"更新プログラム"},
        {L"/opt/update/VarnelUpdate", L"VarnelUpdate"},
    };
    // Only the last extension is dropped, an uppercase .EXE is dropped too, forward slashes
    // separate folders as well, and a path without an extension keeps its whole last part.
    for (const auto& c : cases) {
        m_platform.modulePath = c.modulePath;
        CRecordingApp app;
        EXPECT_EQ(AfxWinMain(app), 0);
        EXPECT_EQ(app.nameDuringRun, c.name) << Narrow(c.modulePath);
    }
}

TEST_F(Framework, RunShowsAFailureThatEscapesTheApplication) {
    m_platform.modulePath = L"C:\\Update\\VarnelUpdate.exe";
    CRecordingApp app;
    app.failure = true;
    // The exception escapes InitInstance; the run shows its what() text in a box titled with the
    // executable's name and returns nonzero.
    EXPECT_NE(AfxWinMain(app), 0);
    const auto boxes = m_platform.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"broken");
    EXPECT_EQ(boxes[0].caption, L"VarnelUpdate");
}

TEST_F(Framework, ProfileReadsWithoutAProfileFileGiveTheDefault) {
    CWinApp app;
    EXPECT_EQ(app.GetProfileString(L"UPDATE", L"MUTEX", L"d").Wide(), L"d");
    // With no default given the answer is an empty string.
    EXPECT_EQ(app.GetProfileString(L"UPDATE", L"MUTEX").Wide(), L"");
}

TEST_F(Framework, FormatsWideStrings) {
    CString text;
    text.Format(L"%d%%", 37);
    EXPECT_EQ(text.Wide(), L"37%");
    // %ls takes a wide string argument, so the Japanese text passes through intact.
    text.Format(L"%ls %d", L"ゲーム", -5);
    EXPECT_EQ(text.Wide(), L"ゲーム -5");
}

// --- the modal dialog ------------------------------------------------------------------------

class CTestDialog : public CDialogEx {
public:
    // 102 is the dialog's template id, which the platform's events report as dialog-created:102.
    CTestDialog() : CDialogEx(102) {}

    BOOL OnInitDialog() override {
        CDialogEx::OnInitDialog();
        initialised = true;
        if (failInSetUp) {
            throw std::runtime_error("set-up failed");
        }
        m_strTitle = L"タイトル";
        m_ctrlProgress.SetRange(0, 100);
        m_ctrlProgress.SetPos(40);
        SetIcon(reinterpret_cast<IconHandle>(0x1234), TRUE);
        // UpdateData(FALSE) copies the members into the controls through DoDataExchange, and the
        // script then reads those controls back.
        UpdateData(FALSE);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 1000, m_strTitle);
        DDX_Text(pDX, 1004, m_strFile);
        DDX_Control(pDX, 1003, m_ctrlProgress);
    }

    CString m_strTitle;
    CString m_strFile;
    CProgressCtrl m_ctrlProgress;
    bool initialised = false;
    bool failInSetUp = false;
};

TEST_F(Framework, DialogExchangesMembersWithItsControls) {
    CTestDialog dialog;
    m_platform.dialogScript = {[](CScriptedDialog& d) {
        EXPECT_EQ(d.TextOf(1000), L"タイトル");
        EXPECT_EQ(d.TextOf(1004), L"") << "the empty member replaced the template's text";
        // The range is packed with the upper bound 100 (0x64) in the high 16 bits and the lower
        // bound 0 in the low 16 bits.
        EXPECT_EQ(d.Item(1003).progressRange, 0x00640000u);
        EXPECT_EQ(d.Item(1003).progressPos, 40);
        EXPECT_EQ(d.Window().bigIcon, reinterpret_cast<IconHandle>(0x1234));
        // SetIcon with TRUE sets only the big icon.
        EXPECT_EQ(d.Window().smallIcon, nullptr);
        // Text typed into control 1004 reaches m_strFile only if pressing OK copies the controls
        // back into the members.
        d.Item(1004).text = L"typed";
        d.Press(IDOK);
    }};
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strFile.Wide(), L"typed") << "OnOK fetched the controls";
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_ctrlProgress.m_hWnd, nullptr) << "the control went with its dialog";
}

TEST_F(Framework, DisabledButtonsDoNothing) {
    CTestDialog dialog;
    m_platform.dialogScript = {
        [&](CScriptedDialog& d) {
            dialog.GetDlgItem(IDOK)->EnableWindow(FALSE);
            dialog.GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
            d.Press(IDOK);
            d.Press(IDCANCEL);
            // Pressing disabled buttons must not end the dialog; re-enabling Cancel lets the next
            // script step close it.
            EXPECT_FALSE(d.Window().ended);
            dialog.GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
        },
        [](CScriptedDialog& d) { d.Press(IDCANCEL); },
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(Framework, SetUpFailureLeavesDoModalWithoutShowingTheDialog) {
    CTestDialog dialog;
    dialog.failInSetUp = true;
    EXPECT_THROW(dialog.DoModal(), std::runtime_error);
    EXPECT_TRUE(dialog.initialised);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    const auto events = m_platform.Events();
    // Only creation and destruction are recorded, with nothing in between, so the dialog was never
    // shown after the failed set-up.
    EXPECT_EQ(events, (std::vector<std::string>{"dialog-created:102", "dialog-destroyed"}));
}

TEST_F(Framework, ControlsAnswerByIdAndTakeTextFromAnyThread) {
    CTestDialog dialog;
    m_platform.dialogScript = {[&](CScriptedDialog& d) {
        // An unknown id gives null, and asking twice for one id gives the same object.
        EXPECT_EQ(dialog.GetDlgItem(4711), nullptr);
        EXPECT_EQ(dialog.GetDlgItem(IDOK), dialog.GetDlgItem(IDOK));
        std::thread worker([&] { dialog.SetDlgItemText(1005, L"37%"); });
        // The worker is joined before the read, so its text change has happened by the check.
        worker.join();
        EXPECT_EQ(d.TextOf(1005), L"37%");
        d.Press(IDCANCEL);
    }};
    dialog.DoModal();
}

// --- threads and the message queue
// ----------------------------------------------------------------

TEST_F(Framework, ThreadEndIsSeenWithoutWaiting) {
    std::atomic<bool> release{false};
    std::atomic<bool> ran{false};
    struct Context {
        std::atomic<bool>* release;
        std::atomic<bool>* ran;
    } context{&release, &ran};
    unsigned id = 0;
    ThreadHandle thread = m_platform.BeginThread(
        [](void* arg) -> unsigned {
            auto* c = static_cast<Context*>(arg);
            // The thread spins until released, so the first IsThreadEnded check sees it still
            // running.
            while (!c->release->load()) {
                std::this_thread::yield();
            }
            c->ran->store(true);
            return 0;
        },
        &context, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_FALSE(m_platform.IsThreadEnded(thread));
    release = true;
    // Polls with a ten-second limit instead of blocking, so a thread that never ends fails the
    // test rather than hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_platform.IsThreadEnded(thread) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(m_platform.IsThreadEnded(thread));
    EXPECT_TRUE(ran.load());
    m_platform.CloseThread(thread);
}

TEST_F(Framework, PumpRunsQueuedMessagesOneByOne) {
    CWinApp app;
    int runs = 0;
    m_platform.PostMessageTask([&] { ++runs; });
    m_platform.PostMessageTask([&] { runs += 10; });
    ASSERT_TRUE(AfxIsMessagePending());
    app.PumpMessage();
    // Each PumpMessage runs exactly one queued task: runs is 1 after the first and 1 + 10 = 11
    // after the second.
    EXPECT_EQ(runs, 1);
    app.PumpMessage();
    EXPECT_EQ(runs, 11);
    EXPECT_FALSE(AfxIsMessagePending());
}

} // namespace
