// The start-up sequence: configuration, the game's mutex, the installed game, the
// dialog, the save; and the one handler that shows what went wrong.
#include "app/VarnelApp.h"

#include "app/InstallFolder.h"
#include "app/PackageDeclarations.h"
#include "app/PackageSignatureCheck.h"
#include "app/StartupMessages.h"
#include "patch/UpdateRecovery.h"
#include "platform/FailureReport.h"
#include "platform/ModuleResource.h"
#include "platform/Platform.h"
#include "res/resource.h"
#include "text/Conversion.h"
#include "text/MultiString.h"
#include "text/PathSplit.h"
#include "ui/VarnelDlg.h"
#include "json/ProfileJsonType.h"

namespace {

constexpr const char* kUninstallKey = "SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A window that is the application's main window only while it exists.
class CMainWindowScope {
public:
    CMainWindowScope(CWinApp& app, CWnd& window) : m_app(app) { m_app.m_pMainWnd = &window; }
    ~CMainWindowScope() { m_app.m_pMainWnd = nullptr; }
    CMainWindowScope(const CMainWindowScope&) = delete;
    CMainWindowScope& operator=(const CMainWindowScope&) = delete;

private:
    CWinApp& m_app;
};

} // namespace

// An executable without the resource (a build for another system) carries no key.
CVarnelApp::CVarnelApp() {
    const std::span<const uint8_t> slot = OwnRawResource(IDR_PUBLISHER_KEY);
    if (!slot.empty()) {
        m_publisherKey = ParsePublisherKeySlot(slot);
    } else {
        m_publisherKey.state = KeySlotState::empty;
    }
}

CVarnelApp::~CVarnelApp() {
    ReleaseGameMutex();
}

BOOL CVarnelApp::InitInstance() {
    try {
        Configure();
        CheckSignature();
        TakeGameMutex();
        FindInstallFolder();
        RecoverPreviousUpdate();
        LoadSystemInfo();
        RunDialogAndSave();
    } catch (const CMultiString& failure) {
        ShowFailure(failure.m_strText);
    } catch (...) {
        ShowFailure(UnexpectedFailureText(std::current_exception()));
    }
    ReleaseGameMutex();
    return FALSE;
}

// Package folder (the executable's), current directory, profile file, common controls.
void CVarnelApp::Configure() {
    CSplitPath parts;
    CSplitPathLimits limits;
    limits.drive = kPathUnits;
    limits.directory = kPathUnits;
    limits.fileName = kPathUnits;
    SplitPath(AfxGetModuleFileName().Wide(), limits, parts);

    m_strPackageFolder = CStringUTF8(WideToUtf8(parts.drive + parts.directory));
    RemoveTrailingBackslash(m_strPackageFolder);
    AfxSetCurrentDirectory(m_strPackageFolder.GetWideText());

    CStringUTF8 profilePath = AddTrailingBackslash(m_strPackageFolder) + "update.sc";
    m_strProfileName = CString(profilePath.GetWideText());
    m_packageChecks = ReadPackageDeclarations(GetProfileString(L"UPDATE", L"INTEGRITY", L"").Wide(),
                                              GetProfileString(L"UPDATE", L"CODEPAGE", L"").Wide());

    AfxInitCommonControls(ICC_WIN95_CLASSES);
    CWinApp::InitInstance();
}

void CVarnelApp::CheckSignature() {
    m_packageChecks.signedArchive = CheckPackageSignature(m_publisherKey, m_strPackageFolder);
}

// The game holds its mutex while it runs; holding it ourselves keeps the game (and a
// second copy of this tool) from starting until we are done.
void CVarnelApp::TakeGameMutex() {
    const CString name = GetProfileString(L"UPDATE", L"MUTEX", L"");
    if (name.IsEmpty()) {
        throw CMultiString(startup_messages::kNoMutexName);
    }
    IPlatform& platform = Platform();
    if (MutexHandle running = platform.OpenNamedMutex(name.Wide())) {
        platform.CloseNamedMutex(running);
        throw CMultiString(startup_messages::kGameRunning);
    }
    MutexHandle mutex = platform.CreateNamedMutex(name.Wide());
    if (!mutex) {
        throw CMultiString(startup_messages::kGameRunning);
    }
    const MutexWait wait = platform.TryOwnNamedMutex(mutex);
    if (wait != MutexWait::owned && wait != MutexWait::abandoned) {
        platform.CloseNamedMutex(mutex);
        throw CMultiString(startup_messages::kGameRunning);
    }
    m_hMutex = mutex;
}

void CVarnelApp::FindInstallFolder() {
    const CStringUTF8 title(GetProfileString(L"UPDATE", L"TITLE", L"").GetString());
    CStringUTF8 keyPath = CStringUTF8(kUninstallKey) + title;
    const std::optional<std::wstring> value =
        Platform().ReadMachineString(keyPath.ToUtf16(), L"UninstallString");
    // A value that is missing, too long or not text reads as empty: without it there is no
    // folder, and an empty one would make every path relative to the package folder.
    if (!value || value->empty()) {
        throw CMultiString(startup_messages::kNotInstalled);
    }
    m_strInstallFolder = InstallFolderFromUninstallString(*value);
    if (m_strInstallFolder.IsEmpty()) {
        throw CMultiString(startup_messages::kNotInstalled);
    }
}

void CVarnelApp::RecoverPreviousUpdate() {
    // The folder ends with its separator, as the uninstall entry's path gives it.
    switch (RecoverUpdate(m_strInstallFolder, *m_pFiles)) {
    case RecoveryOutcome::nothing:
        return;
    case RecoveryOutcome::undone:
        AfxMessageBox(startup_messages::kRecoveredUndone, MB_OK);
        return;
    case RecoveryOutcome::finished:
        AfxMessageBox(startup_messages::kRecoveredFinished, MB_OK);
        return;
    }
}

// The dialog compares System/Version and the completion rewrites it: a file without it
// is as unusable as one that does not parse.
void CVarnelApp::LoadSystemInfo() {
    m_strSystemInfoPath = AddTrailingBackslash(m_strInstallFolder) + "SystemInfo.json";
    if (!m_systemInfo.Load(m_strSystemInfoPath)) {
        throw CMultiString(startup_messages::kSystemInfoMissing);
    }
    IProfileJson* system = m_systemInfo.error ? nullptr : m_systemInfo.GetRootMember("System");
    if (!system || (system->GetType() & kTypeObject) == 0 || !system->GetMember("Version")) {
        throw CMultiString(startup_messages::kSystemInfoDamaged);
    }
}

// The file is written only when the dialog ended normally: a failure thrown by the
// dialog leaves DoModal and skips the save.
void CVarnelApp::RunDialogAndSave() {
    {
        CVarnelDlg dialog;
        CMainWindowScope mainWindow(*this, dialog);
        dialog.DoModal();
    }
    if (!m_bKeepSystemInfoFile) {
        m_systemInfo.Save(m_strSystemInfoPath);
    }
}

void CVarnelApp::ReleaseGameMutex() {
    if (m_hMutex) {
        Platform().ReleaseNamedMutex(m_hMutex);
        Platform().CloseNamedMutex(m_hMutex);
        m_hMutex = nullptr;
    }
}

CVarnelApp& GetVarnelApp() {
    return static_cast<CVarnelApp&>(*AfxGetApp());
}
