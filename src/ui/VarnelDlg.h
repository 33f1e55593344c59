// The update dialog (template 102): names the game, the version and the installation
// folder, and runs the update.
//
// Ready (both buttons) -> Running (none; the worker writes the files) -> Done (close only).
// The dialog ends only through the close button, so never while an update runs.
#pragma once

#include "patch/UpdateRun.h"
#include "platform/DialogEx.h"
#include "platform/WinString.h"
#include "text/StringUTF8.h"
#include "json/ProfileJson.h"

#include <cstdint>

class CVarnelDlg : public CDialogEx, private IUpdateProgress {
public:
    explicit CVarnelDlg(CWnd* parent = nullptr);
    ~CVarnelDlg() override;

    // The worker's whole run (UpdateThreadProc calls it on the worker thread): the update
    // run over m_runInput, staged into m_staged, shown in this dialog's controls. Clears
    // m_bRunFailed as its very last action when everything succeeded. Returns 0.
    unsigned RunUpdate();

    // Completion: brings the installed system information (target) up to date from the
    // freshly installed systemInfo.json (source). Both nodes are objects, or both arrays.
    void MergeObject(IProfileJson* source, IProfileJson* target);
    void MergeArray(IProfileJson* source, IProfileJson* target);

    IconHandle m_hIcon = nullptr;
    CString m_strTitle;   // control 1000
    CString m_strFolder;  // control 1001
    CString m_strFile;    // control 1004; written by the worker while it runs
    CString m_strPercent; // control 1005; written by the worker while it runs
    CProgressCtrl m_ctrlProgress;
    CStringUTF8 m_strGameTitle; // TITLE of update.sc
    CStringUTF8 m_strVersion;   // VERSION of update.sc: the version this package installs
    // 1 from the start of a run until the worker reports success; read only after the
    // worker's thread has ended, which orders the two threads' accesses.
    int32_t m_bRunFailed = 0;
    ThreadHandle m_hThread = nullptr; // the worker while it runs
    unsigned m_nThreadId = 0;
    // What the worker needs, gathered on this thread before it starts; the worker only
    // reads it.
    CUpdateRunInput m_runInput;
    // What the worker staged; the completion commits it on this thread.
    CStagedUpdate m_staged;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Set-up; throws CMultiString when this version (or a later one) is installed.
    BOOL OnInitDialog() override;
    // The update button (or Enter while it is enabled): runs the update and, after
    // success, records the new version. Throws CMultiString when the worker cannot start.
    void OnOK() override;
    void OnPaint() override;
    IconHandle OnQueryDragIcon() override;

private:
    // The run's progress, on the worker thread: the controls' changes reach the dialog's
    // thread through the platform (Platform.h).
    void ShowFile(CStringUTF8 path) override;
    void ShowPercent(int filePercent, int runPercent) override;
    void ShowFinished() override;

    void EnableItem(int id, bool enable);
    // Dispatches the dialog's messages until the worker has ended; asleep in between.
    void WaitForWorker();
};

// The worker thread's start routine; `dialog` is the CVarnelDlg that started it.
unsigned UpdateThreadProc(void* dialog);
