// The start-up sequence: configuration, the game's mutex, the installed game, the
// dialog, the save; and the one handler that shows what went wrong.
#include "app/VarnelApp.h"

#include "app/ExitCode.h"
#include "app/InstallFolder.h"
#include "app/PackageDeclarations.h"
#include "app/PackageSignatureCheck.h"
#include "app/StartupMessages.h"
#include "patch/RunFailure.h"
#include "patch/UpdateRecovery.h"
#include "platform/ModuleResource.h"
#include "platform/Platform.h"
#include "res/resource.h"
#include "text/Conversion.h"
#include "text/MultiString.h"
#include "text/PathSplit.h"
#include "ui/UpdateSteps.h"
#include "ui/VarnelDlg.h"
#include "json/ProfileJsonType.h"

namespace {

constexpr const char* kUninstallKey = "SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const wchar_t* kLogName = L"VarnelUpdate.log";

// The silent run's progress: the log has each file already, and there is nothing to show.
class CSilentProgress : public IUpdateProgress {
public:
    void ShowFile(CStringUTF8) override {}
    void ShowPercent(int, int) override {}
    void ShowFinished() override {}
};

std::string Utf8(const CString& text) {
    return WideToUtf8(text.Wide());
}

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
    if (StartLog()) {
        try {
            Configure();
            CheckSignature();
            TakeGameMutex();
            FindInstallFolder();
            RecoverPreviousUpdate();
            LoadSystemInfo();
            if (m_arguments.silent) {
                RunSilently();
            } else {
                RunDialogAndSave();
            }
        } catch (...) {
            // Every failure of the sequence, with or without a message of its own, is
            // reported here once.
            m_outcome = m_report.Failure(std::current_exception());
        }
    }
    ReleaseGameMutex();
    LogOutcome();
    return FALSE;
}

int CVarnelApp::ExitInstance() {
    CWinApp::ExitInstance();
    return ExitCodeOf(m_outcome);
}

// The log starts before anything else, so even a run with a wrong argument leaves a line.
bool CVarnelApp::StartLog() {
    m_arguments = ParseCommandLine(m_strCommandLine.Wide());
    std::wstring path;
    if (m_arguments.logPath) {
        path = *m_arguments.logPath;
    } else if (const std::wstring temp = Platform().TempFolder(); !temp.empty()) {
        path = temp + kLogName;
    }
    if (!path.empty()) {
        m_pLog = std::make_unique<CLogFile>(CStringUTF8(WideToUtf8(path)));
    }
    m_report = CRunReport(m_pLog.get(), m_arguments.silent);
    m_report.Note("start: " + Utf8(m_strModulePath) + " " + Utf8(m_strCommandLine) +
                  (m_arguments.silent ? " (silent)" : ""));
    if (m_arguments.unknown.empty() && !m_arguments.help) {
        return true;
    }
    for (const std::wstring& argument : m_arguments.unknown) {
        m_report.Note("unknown argument: " + WideToUtf8(argument));
    }
    m_report.Tell(kUsageText);
    m_outcome = RunOutcome::usage;
    return false;
}

void CVarnelApp::LogOutcome() {
    // A start that recovered an interrupted update and did nothing after it reports the
    // recovery: finishing one leaves its version installed, undoing one leaves the dialog
    // to be closed.
    if (m_bRecovered &&
        (m_outcome == RunOutcome::alreadyInstalled || m_outcome == RunOutcome::cancelled)) {
        m_outcome = RunOutcome::recovered;
    }
    m_report.Note(std::string("end: ") + RunOutcomeName(m_outcome) + ", exit code " +
                  std::to_string(ExitCodeOf(m_outcome)));
    m_report.Flush();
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
    m_report.Note("package: " + profilePath.ToStdString() + ", title " +
                  Utf8(GetProfileString(L"UPDATE", L"TITLE", L"")) + ", version " +
                  Utf8(GetProfileString(L"UPDATE", L"VERSION", L"")) +
                  (m_packageChecks.entryChecksums ? ", entry checksums" : ""));

    AfxInitCommonControls(ICC_WIN95_CLASSES);
    CWinApp::InitInstance();
}

void CVarnelApp::CheckSignature() {
    m_packageChecks.signedArchive = CheckPackageSignature(m_publisherKey, m_strPackageFolder);
    m_report.Note(m_packageChecks.signedArchive ? "signature: update.dat is signed with the key"
                                                : "signature: none needed");
}

// The game holds its mutex while it runs; holding it ourselves keeps the game (and a
// second copy of this tool) from starting until we are done.
void CVarnelApp::TakeGameMutex() {
    const CString name = GetProfileString(L"UPDATE", L"MUTEX", L"");
    if (name.IsEmpty()) {
        throw CRunFailure(startup_messages::kNoMutexName, RunOutcome::package);
    }
    IPlatform& platform = Platform();
    if (MutexHandle running = platform.OpenNamedMutex(name.Wide())) {
        platform.CloseNamedMutex(running);
        throw CRunFailure(startup_messages::kGameRunning, RunOutcome::gameRunning);
    }
    MutexHandle mutex = platform.CreateNamedMutex(name.Wide());
    if (!mutex) {
        throw CRunFailure(startup_messages::kGameRunning, RunOutcome::gameRunning);
    }
    const MutexWait wait = platform.TryOwnNamedMutex(mutex);
    if (wait != MutexWait::owned && wait != MutexWait::abandoned) {
        platform.CloseNamedMutex(mutex);
        throw CRunFailure(startup_messages::kGameRunning, RunOutcome::gameRunning);
    }
    m_hMutex = mutex;
    m_report.Note("mutex: " + Utf8(name) + " taken");
}

void CVarnelApp::FindInstallFolder() {
    const CStringUTF8 title(GetProfileString(L"UPDATE", L"TITLE", L"").GetString());
    CStringUTF8 keyPath = CStringUTF8(kUninstallKey) + title;
    const std::optional<std::wstring> value =
        Platform().ReadMachineString(keyPath.ToUtf16(), L"UninstallString");
    // A value that is missing, too long or not text reads as empty: without it there is no
    // folder, and an empty one would make every path relative to the package folder.
    if (!value || value->empty()) {
        throw CRunFailure(startup_messages::kNotInstalled, RunOutcome::notInstalled);
    }
    m_strInstallFolder = InstallFolderFromUninstallString(*value);
    if (m_strInstallFolder.IsEmpty()) {
        throw CRunFailure(startup_messages::kNotInstalled, RunOutcome::notInstalled);
    }
    m_report.Note("installation folder: " + m_strInstallFolder.ToStdString());
}

void CVarnelApp::RecoverPreviousUpdate() {
    // The folder ends with its separator, as the uninstall entry's path gives it.
    switch (RecoverUpdate(m_strInstallFolder, *m_pFiles)) {
    case RecoveryOutcome::nothing:
        return;
    case RecoveryOutcome::undone:
        m_bRecovered = true;
        m_report.Note("recovery: an interrupted update was undone");
        m_report.Tell(startup_messages::kRecoveredUndone);
        return;
    case RecoveryOutcome::finished:
        m_bRecovered = true;
        m_report.Note("recovery: an interrupted update was finished");
        m_report.Tell(startup_messages::kRecoveredFinished);
        return;
    }
}

// The dialog compares System/Version and the completion rewrites it: a file without it
// is as unusable as one that does not parse.
void CVarnelApp::LoadSystemInfo() {
    m_strSystemInfoPath = AddTrailingBackslash(m_strInstallFolder) + "SystemInfo.json";
    if (!m_systemInfo.Load(m_strSystemInfoPath)) {
        throw CRunFailure(startup_messages::kSystemInfoMissing, RunOutcome::systemInfo);
    }
    IProfileJson* system = m_systemInfo.error ? nullptr : m_systemInfo.GetRootMember("System");
    if (!system || (system->GetType() & kTypeObject) == 0 || !system->GetMember("Version")) {
        throw CRunFailure(startup_messages::kSystemInfoDamaged, RunOutcome::systemInfo);
    }
    m_report.Note("SystemInfo.json: " + m_strSystemInfoPath.ToStdString() + " loaded");
}

// The file is written only when the dialog ended normally: a failure thrown by the
// dialog leaves DoModal and skips the save.
void CVarnelApp::RunDialogAndSave() {
    {
        CVarnelDlg dialog;
        CMainWindowScope mainWindow(*this, dialog);
        dialog.DoModal();
    }
    SaveSystemInfo();
}

// What the dialog does between its set-up and its closing, in the same order: the version
// check, the run (here on this thread: there is no window to keep answering), the
// completion.
void CVarnelApp::RunSilently() {
    const CStringUTF8 version = PackageVersion(*this);
    CheckInstalledVersion(*this, version);
    const CUpdateRunInput input = GatherRunInput(*this);
    CStagedUpdate staged;
    CSilentProgress progress;
    const bool stagedAll = StageUpdate(input, progress, staged);
    m_outcome = EndUpdate(*this, stagedAll, staged, version, input);
    SaveSystemInfo();
}

void CVarnelApp::SaveSystemInfo() {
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
