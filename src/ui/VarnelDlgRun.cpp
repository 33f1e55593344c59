// The update button: the worker's start, its progress in the controls, the wait for its
// end, and the completion that records the new version.
#include "ui/VarnelDlg.h"

#include "app/VarnelApp.h"
#include "platform/Platform.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "text/MultiString.h"
#include "ui/DialogMessages.h"
#include "ui/UpdateSteps.h"
#include "json/ProfileJsonMerge.h"

void CVarnelDlg::OnOK() {
    EnableItem(IDOK, false);
    EnableItem(IDCANCEL, false);
    m_runInput = GatherRunInput(GetVarnelApp());
    m_bRunFailed = 1;
    m_hThread = Platform().BeginThread(UpdateThreadProc, this, &m_nThreadId);
    if (!m_hThread) {
        throw CMultiString(dialog_messages::kWorkerNotStarted);
    }
    WaitForWorker();
    Platform().CloseThread(m_hThread);
    m_hThread = nullptr;

    CVarnelApp& app = GetVarnelApp();
    app.m_outcome = EndUpdate(app, m_bRunFailed == 0, m_staged, m_strVersion, m_runInput);
    EnableItem(IDCANCEL, true);
}

unsigned CVarnelDlg::RunUpdate() {
    if (StageUpdate(m_runInput, *this, m_staged)) {
        m_bRunFailed = 0;
    }
    return 0;
}

unsigned UpdateThreadProc(void* dialog) {
    return static_cast<CVarnelDlg*>(dialog)->RunUpdate();
}

void CVarnelDlg::ShowFile(CStringUTF8 path) {
    m_strFile = CString(path.ToUtf16());
    SetDlgItemText(IDC_CURRENT_FILE, m_strFile);
}

void CVarnelDlg::ShowPercent(int filePercent, int runPercent) {
    m_strPercent.Format(L"%d%%", filePercent);
    m_ctrlProgress.SetPos(runPercent);
    SetDlgItemText(IDC_FILE_PERCENT, m_strPercent);
    // Messages for the worker's own thread only (a message box's leftovers, say); the
    // dialog's messages are the dialog thread's to dispatch.
    CWinApp* app = AfxGetApp();
    while (AfxIsMessagePending()) {
        app->PumpMessage();
    }
}

void CVarnelDlg::ShowFinished() {
    m_ctrlProgress.SetPos(100);
}

// The worker's control changes wait in the dialog's slots (Platform.h) and take effect on
// this thread's repaint tick, so this thread dispatches everything that comes in and
// sleeps in between instead of polling. Once the worker has ended, its last values are
// applied at once, before the completion's message box.
void CVarnelDlg::WaitForWorker() {
    IPlatform& platform = Platform();
    CWinApp* app = AfxGetApp();
    for (;;) {
        while (AfxIsMessagePending()) {
            app->PumpMessage();
        }
        if (platform.IsThreadEnded(m_hThread)) {
            platform.ApplyControlChanges(m_hWnd);
            return;
        }
        platform.WaitForMessageOrThreadEnd(m_hThread);
    }
}

void CVarnelDlg::MergeObject(IProfileJson* source, IProfileJson* target) {
    ::MergeObject(source, target);
}

void CVarnelDlg::MergeArray(IProfileJson* source, IProfileJson* target) {
    ::MergeArray(source, target);
}

void CVarnelDlg::EnableItem(int id, bool enable) {
    if (CWnd* item = GetDlgItem(id)) {
        item->EnableWindow(enable ? TRUE : FALSE);
    }
}
