// The framework's application object and message box. One CWinApp exists at a time
// (theApp in the program, a local object in tests); AfxWinMain runs it.
#pragma once

#include "platform/WinDefs.h"
#include "platform/WinString.h"
#include "platform/Wnd.h"

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Called once by AfxWinMain after the framework's set-up; TRUE would go on to a
    // message loop, which this framework does not have: the process then ends.
    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // `key` of `section` in the profile file m_strProfileName; `defaultValue` (null: empty)
    // when the file or the key is missing. At most 4095 units.
    CString GetProfileString(const wchar_t* section, const wchar_t* key,
                             const wchar_t* defaultValue = nullptr);
    // Fetches and dispatches one message of this thread's queue; FALSE on WM_QUIT.
    BOOL PumpMessage();

    // The framework's names, set by AfxWinMain before InitInstance.
    CString m_strModulePath;  // the executable's full path
    CString m_strAppName;     // the executable's file name without extension
    CString m_strProfileName; // the profile file; empty until the application sets it
    CString m_strCommandLine; // the arguments, without the program's name (wWinMain's)
    CWnd* m_pMainWnd = nullptr;
};

// The running application object; null when there is none.
CWinApp* AfxGetApp();
// Runs the application: names, InitInstance, ExitInstance. Nothing escapes: a failure
// that reaches here is shown in one message box (and the exit code is 1). Returns the
// process's exit code, ExitInstance's.
int AfxWinMain(CWinApp& app, const wchar_t* commandLine = L"");

// Shows `text` in a modal box captioned with the application's name, owned by the main
// window while it exists. Without an icon in `type` the exclamation icon is added.
int AfxMessageBox(const wchar_t* text, unsigned type = MB_OK, unsigned helpId = 0);
int AfxMessageBox(CStringUTF8 text, unsigned type = MB_OK, unsigned helpId = 0);

// Whether a message waits in this thread's queue (PeekMessageW, PM_NOREMOVE).
bool AfxIsMessagePending();
// The framework's process set-up calls, through the current platform.
CString AfxGetModuleFileName();
bool AfxSetCurrentDirectory(const wchar_t* path);
bool AfxInitCommonControls(unsigned classes);
