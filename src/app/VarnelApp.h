// The application object: the whole job of the process, run once by InitInstance.
// Package folder and update.sc, the game's mutex, the installation folder, the installed
// SystemInfo.json, the update dialog, and the one place where failures are shown.
#pragma once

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
    CProfileJsonDocument m_systemInfo;

private:
    void Configure();
    void TakeGameMutex();
    // Loads the installed SystemInfo.json into m_systemInfo; returns its path.
    CStringUTF8 LoadSystemInfo();
    void RunDialogAndSave(const CStringUTF8& systemInfoPath);
    void ReleaseGameMutex();
};

// The running application object, for the dialog (theApp in the program).
CVarnelApp& GetVarnelApp();
