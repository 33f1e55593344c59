// The application object: the whole job of the process, run once by InitInstance.
// The arguments and the log, package folder and update.sc, the game's mutex, the
// installation folder, the installed SystemInfo.json, the update dialog (or, with
// /silent, the same steps without a window), and the one place where failures are
// reported. ExitInstance returns the outcome's exit code.
#pragma once

#include "app/CommandLine.h"
#include "patch/PublisherKeySlot.h"
#include "patch/RunOutcome.h"
#include "patch/RunReport.h"
#include "patch/UpdateRun.h"
#include "platform/FileSystem.h"
#include "platform/LogFile.h"
#include "platform/WinApp.h"
#include "text/StringUTF8.h"
#include "json/ProfileJsonDocument.h"

#include <memory>

class CVarnelApp : public CWinApp {
public:
    CVarnelApp();
    ~CVarnelApp() override;

    // Runs the start-up sequence, the dialog (or the silent run) and the save, reports any
    // failure once, releases the mutex, logs the outcome; returns FALSE in every case.
    BOOL InitInstance() override;
    // The outcome's exit code (ExitCode.h).
    int ExitInstance() override;
    // Sets m_strInstallFolder from the game's uninstall registry entry (TITLE of
    // update.sc); throws CMultiString when there is no such entry.
    void FindInstallFolder();

    MutexHandle m_hMutex = nullptr;
    CStringUTF8 m_strPackageFolder;
    CStringUTF8 m_strInstallFolder;
    CStringUTF8 m_strSystemInfoPath; // the installed SystemInfo.json
    CProfileJsonDocument m_systemInfo;
    // INTEGRITY and CODEPAGE of update.sc, and the signed update.dat.
    CPackageChecks m_packageChecks;
    // The publisher's key this executable carries (its IDR_PUBLISHER_KEY resource); while
    // it is empty, packages need no signature.
    CKeySlotContents m_publisherKey;
    // Every file operation on the game's folder goes through this; tests hand in their own.
    CFileSystem* m_pFiles = &NativeFileSystem();
    // Set when an update failed: the files are as before, and the save at close would
    // rewrite SystemInfo.json in this program's layout, so it is skipped.
    bool m_bKeepSystemInfoFile = false;
    // The arguments (m_strCommandLine parsed).
    CCommandLine m_arguments;
    // The log, when its path is known; every run's step goes to it through m_report.
    std::unique_ptr<CLogFile> m_pLog;
    // Where messages go: the log and, unless silent, a message box.
    CRunReport m_report;
    // How the run ended; a dialog closed without updating leaves it as it is.
    RunOutcome m_outcome = RunOutcome::cancelled;
    // Set when the start found an interrupted update and finished or undid it.
    bool m_bRecovered = false;

private:
    // The log and the arguments; false when an argument is not known (the usage has been
    // told and the outcome set).
    bool StartLog();
    void Configure();
    // With a publisher's key: refuses a package that is not signed with it.
    void CheckSignature();
    void TakeGameMutex();
    // Finishes or undoes an update that a crash interrupted, and says which.
    void RecoverPreviousUpdate();
    // Loads the installed SystemInfo.json (m_strSystemInfoPath) into m_systemInfo.
    void LoadSystemInfo();
    void RunDialogAndSave();
    // The dialog's steps (UpdateSteps.h) without a window, on this thread.
    void RunSilently();
    void SaveSystemInfo();
    // The outcome and its exit code, last line of the run's log.
    void LogOutcome();
    void ReleaseGameMutex();
};

// The running application object, for the dialog (theApp in the program).
CVarnelApp& GetVarnelApp();
