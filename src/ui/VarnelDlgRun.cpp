// The update button: the worker's start, its progress in the controls, the wait for its
// end, and the completion that records the new version.
#include "ui/VarnelDlg.h"

#include "app/VarnelApp.h"
#include "patch/UninstallList.h"
#include "platform/FailureReport.h"
#include "platform/Platform.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "text/MultiString.h"
#include "ui/DialogMessages.h"
#include "json/ProfileJsonDocument.h"
#include "json/ProfileJsonMerge.h"
#include "json/ProfileJsonType.h"

namespace {

// The freshly installed file is the merge's source only when it parsed to an object
// whose System, if it has one, is an object too: a damaged copy (say, from a broken
// archive) would otherwise replace the installed System block and its version.
bool IsUsableSystemInfo(CProfileJsonDocument& document) {
    if (document.error || !document.root) {
        return false;
    }
    IProfileJson* system = document.GetRootMember("System");
    return !system || system->GetType() == kTypeObject;
}

// The version is always stored as a string: a merged number would be written back in
// the writer's form (1.10 as 1.1) and then compare differently at the next start.
IProfileJson* StringMember(IProfileJsonObject& object, const char* name) {
    IProfileJson* member = object.GetMember(name);
    if (member && member->GetType() == kTypeString) {
        return member;
    }
    object.RemoveMember(name);
    return object.AddValue(name, kTypeString);
}

} // namespace

void CVarnelDlg::OnOK() {
    EnableItem(IDOK, false);
    EnableItem(IDCANCEL, false);
    m_runInput = GatherRunInput();
    m_bRunFailed = 1;
    m_hThread = Platform().BeginThread(UpdateThreadProc, this, &m_nThreadId);
    if (!m_hThread) {
        throw CMultiString(dialog_messages::kWorkerNotStarted);
    }
    WaitForWorker();
    Platform().CloseThread(m_hThread);
    m_hThread = nullptr;

    if (m_bRunFailed == 0) {
        CompleteUpdate();
    } else {
        // The game's files are as before, and SystemInfo.json stays so byte for byte.
        GetVarnelApp().m_bKeepSystemInfoFile = true;
    }
    EnableItem(IDCANCEL, true);
}

CUpdateRunInput CVarnelDlg::GatherRunInput() const {
    CVarnelApp& app = GetVarnelApp();
    CUpdateRunInput input;
    CStringUTF8 packageFolder(app.m_strPackageFolder);
    input.archivePath = AddTrailingBackslash(packageFolder) + "update.dat";
    input.installFolder = app.m_strInstallFolder;
    input.uninstallListPath = UninstallListPath(app.m_systemInfo);
    input.systemInfoPath = app.m_strSystemInfoPath;
    input.checks = app.m_packageChecks;
    input.files = app.m_pFiles;
    return input;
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

// The merge reads the package's systemInfo.json from its staged copy; the commit then puts
// the staged files, the uninstall list and SystemInfo.json in place as a whole.
void CVarnelDlg::CompleteUpdate() {
    CVarnelApp& app = GetVarnelApp();
    if (m_staged.stagedSystemInfo) {
        CProfileJsonDocument installed;
        installed.Load(*m_staged.stagedSystemInfo);
        if (IsUsableSystemInfo(installed) && app.m_systemInfo.root) {
            MergeObject(installed.root.get(), app.m_systemInfo.root.get());
        }
    }
    // Start-up made sure System is an object, and a usable source keeps it one.
    IProfileJson* system = app.m_systemInfo.GetRootMember("System");
    if (auto* object = dynamic_cast<IProfileJsonObject*>(system)) {
        StringMember(*object, "Version")->SetStringValue(m_strVersion);
    }
    if (!CommitUpdate(m_staged, {app.m_systemInfo, m_runInput.systemInfoPath}, *app.m_pFiles)) {
        app.m_bKeepSystemInfoFile = true;
        return;
    }
    AfxMessageBox(dialog_messages::kUpdateDone, MB_OK);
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
