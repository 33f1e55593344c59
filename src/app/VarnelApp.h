// The application object: the whole job of the process, run once by InitInstance.
// Package folder and update.sc, the game's mutex, the installation folder, the installed
// SystemInfo.json, the update dialog, and the one place where failures are shown.
#pragma once

#include "patch/PublisherKeySlot.h"
#include "patch/UpdateRun.h"
#include "platform/FileSystem.h"
#include "platform/WinApp.h"
#include "text/StringUTF8.h"
#include "json/ProfileJsonDocument.h"

class CVarnelApp : public CWinApp {
public:
    CVarnelApp();
    ~CVarnelApp() override;

    // Runs the start-up sequence, the dialog and the save, shows any failure in one
    // message box, releases the mutex; returns FALSE in every case.
    BOOL InitInstance() override;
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

private:
    void Configure();
    // With a publisher's key: refuses a package that is not signed with it.
    void CheckSignature();
    void TakeGameMutex();
    // Finishes or undoes an update that a crash interrupted, and says which.
    void RecoverPreviousUpdate();
    // Loads the installed SystemInfo.json (m_strSystemInfoPath) into m_systemInfo.
    void LoadSystemInfo();
    void RunDialogAndSave();
    void ReleaseGameMutex();
};

// The running application object, for the dialog (theApp in the program).
CVarnelApp& GetVarnelApp();
