// The application object, its run and the message box.
#include "platform/WinApp.h"

#include "platform/Platform.h"
#include "text/PathSplit.h"

#include <exception>

namespace {

// Set by each CWinApp's constructor, so the last one built is the one AfxGetApp returns.
CWinApp* g_app = nullptr;

// The executable's file name without its extension: the framework's application name.
std::wstring AppNameFromPath(const std::wstring& modulePath) {
    CSplitPath parts;
    // Only the file-name component gets a capacity of kPathUnits; e.g. C:\Apps\Tool.exe gives
    // Tool.
    CSplitPathLimits limits;
    limits.fileName = kPathUnits;
    SplitPath(modulePath, limits, parts);
    return parts.fileName;
}

} // namespace

// --- the application object -------------------------------------------------------------

CWinApp::CWinApp() {
    g_app = this;
}

CWinApp::~CWinApp() {
    // A later CWinApp may have replaced g_app; destroying an older one must leave the newer in
    // place.
    if (g_app == this) {
        g_app = nullptr;
    }
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

CString CWinApp::GetProfileString(const wchar_t* section, const wchar_t* key,
                                  const wchar_t* defaultValue) {
    // A null default becomes empty text.
    const std::wstring fallback = defaultValue ? defaultValue : L"";
    // Without a profile file name the platform is never asked and the default comes back.
    if (m_strProfileName.IsEmpty()) {
        return CString(fallback);
    }
    return CString(Platform().ReadProfileString(section, key, fallback, m_strProfileName.Wide()));
}

BOOL CWinApp::PumpMessage() {
    return Platform().PumpOneMessage() ? TRUE : FALSE;
}

CWinApp* AfxGetApp() {
    return g_app;
}

int AfxWinMain(CWinApp& app, const wchar_t* commandLine) {
    try {
        app.m_strCommandLine = CString(std::wstring(commandLine ? commandLine : L""));
        // The module path is read before the name, which is derived from it; all three names are
        // set before InitInstance sees them.
        app.m_strModulePath = AfxGetModuleFileName();
        app.m_strAppName = CString(AppNameFromPath(app.m_strModulePath.Wide()));
        // InitInstance's result is ignored; ExitInstance's return becomes the exit code.
        app.InitInstance();
        return app.ExitInstance();
    } catch (const std::exception& failure) {
        // The application shows its own failures; this is the last line against a crash.
        try {
            // Showing the box may itself throw; the inner catch keeps that from escaping. Any
            // other exception type gives exit code 1 with no box.
            AfxMessageBox(CStringUTF8(failure.what()), MB_OK);
        } catch (...) {
        }
    } catch (...) {
    }
    return 1;
}

// --- messages and the process -------------------------------------------------------------

int AfxMessageBox(const wchar_t* text, unsigned type, unsigned) {
    // MB_OK (0) gains MB_ICONEXCLAMATION, while a type with any bit of 0xF0 set keeps its own
    // icon.
    if ((type & MB_ICONMASK) == 0) {
        type |= MB_ICONEXCLAMATION;
    }
    WindowHandle owner = nullptr;
    std::wstring caption;
    // Without an application the box has an empty caption and no owner; it is owned by the main
    // window only while m_pMainWnd is set.
    if (CWinApp* app = AfxGetApp()) {
        caption = app->m_strAppName.Wide();
        if (app->m_pMainWnd) {
            owner = app->m_pMainWnd->m_hWnd;
        }
    }
    return Platform().ShowMessageBox(owner, text ? text : L"", caption, type);
}

int AfxMessageBox(CStringUTF8 text, unsigned type, unsigned helpId) {
    return AfxMessageBox(text.GetWideText(), type, helpId);
}

bool AfxIsMessagePending() {
    return Platform().HasPendingMessage();
}

CString AfxGetModuleFileName() {
    return CString(Platform().ModuleFileName());
}

bool AfxSetCurrentDirectory(const wchar_t* path) {
    return Platform().ChangeCurrentDirectory(path ? path : L"");
}

bool AfxInitCommonControls(unsigned classes) {
    return Platform().InitCommonControls(classes);
}
