// The seam between the system's logic and the operating system. Everything the logic
// asks of the system beyond files goes through the current IPlatform: on Windows the
// Win32 one (CNativePlatform); in tests a scripted double that derives from it.
//
// Texts are UTF-16 units in std::wstring, also where wchar_t is 32 bits wide.
// Calls may come from any thread unless a comment says otherwise.
#pragma once

#include "platform/WinDefs.h"

#include <optional>
#include <string>

// What a modal dialog hears from the platform while it runs. Exceptions thrown by these
// leave RunModalDialog (the dialog is then ended and destroyed, never shown).
class IDialogEvents {
public:
    // The dialog's window exists, not yet shown. Returns the focus flag of WM_INITDIALOG.
    virtual bool OnDialogCreated(WindowHandle dialog) = 0;
    // A button was pressed (or Enter / Esc asked for IDOK / IDCANCEL).
    virtual void OnDialogCommand(int id) = 0;
    // The window is being destroyed; its handle is no longer valid afterwards.
    virtual void OnDialogDestroyed() = 0;
    // WM_PAINT. True when the dialog painted itself (between BeginWindowPaint and
    // EndWindowPaint); false leaves the painting to the system.
    virtual bool OnDialogPaint() { return false; }
    // WM_QUERYDRAGICON: the icon to show while the minimised window is dragged; null lets
    // the system choose.
    virtual IconHandle OnDialogQueryDragIcon() { return nullptr; }

protected:
    ~IDialogEvents() = default;
};

enum class MutexWait { owned, abandoned, timeout, failed };

class IPlatform {
public:
    virtual ~IPlatform() = default;

    // --- the process ------------------------------------------------------------------
    // Full path of the running executable (GetModuleFileNameW, 260 units).
    virtual std::wstring ModuleFileName() = 0;
    virtual bool ChangeCurrentDirectory(const std::wstring& path) = 0;
    virtual bool InitCommonControls(unsigned classes) = 0;
    // The user's folder for temporary files (GetTempPathW), with its separator.
    virtual std::wstring TempFolder() = 0;

    // --- the profile file (GetPrivateProfileStringW, 4096-unit buffer) -----------------
    virtual std::wstring ReadProfileString(const std::wstring& section, const std::wstring& key,
                                           const std::wstring& defaultValue,
                                           const std::wstring& file) = 0;

    // --- named mutexes: seen by every process of the session ----------------------------
    // An existing mutex of that name, or null when there is none (OpenMutexW).
    virtual MutexHandle OpenNamedMutex(const std::wstring& name) = 0;
    // The mutex of that name, created unowned when it did not exist; null on failure.
    virtual MutexHandle CreateNamedMutex(const std::wstring& name) = 0;
    // Tries to own the mutex without waiting (WaitForSingleObject with time-out 0).
    virtual MutexWait TryOwnNamedMutex(MutexHandle mutex) = 0;
    virtual void ReleaseNamedMutex(MutexHandle mutex) = 0;
    virtual void CloseNamedMutex(MutexHandle mutex) = 0;

    // --- the registry: HKEY_LOCAL_MACHINE in the 32-bit view, read only ----------------
    // The text value `valueName` of `keyPath` (at most 1023 units). nullopt when the key
    // cannot be opened for reading; an empty text when the key opened but the value is
    // missing, too long or not text.
    virtual std::optional<std::wstring> ReadMachineString(const std::wstring& keyPath,
                                                          const std::wstring& valueName) = 0;

    // --- windows: calls on a window come from the thread that runs it ------------------
    // Another thread's SetWindowTextOf, and its PBM_SETPOS through SendWindowMessage, on a
    // control of a running modal dialog of ours do not wait for the dialog's thread: each
    // overwrites that control's latest-value slot, and the dialog's thread applies the
    // slots at its repaint tick (at most every 50 ms) and in ApplyControlChanges. So the
    // worker's changes reach the controls as their latest value at most every tick, not
    // as one sent message per change; values in between may never be shown.
    // A modal message box with one OK button; returns the button pressed.
    virtual int ShowMessageBox(WindowHandle owner, const std::wstring& text,
                               const std::wstring& caption, unsigned type) = 0;
    // Runs the dialog of resource `templateId` modally on this thread; returns the result
    // given to EndModalDialog, or -1 when the dialog could not be created.
    virtual intptr_t RunModalDialog(IDialogEvents& events, unsigned templateId,
                                    WindowHandle owner) = 0;
    virtual void EndModalDialog(WindowHandle dialog, intptr_t result) = 0;
    virtual WindowHandle GetDialogItem(WindowHandle dialog, int id) = 0;
    virtual void EnableWindow(WindowHandle window, bool enable) = 0;
    virtual bool IsWindowEnabled(WindowHandle window) = 0;
    virtual void SetWindowTextOf(WindowHandle window, const std::wstring& text) = 0;
    virtual std::wstring GetWindowTextOf(WindowHandle window) = 0;
    virtual intptr_t SendWindowMessage(WindowHandle window, unsigned message, uintptr_t wParam,
                                       intptr_t lParam) = 0;
    // On the dialog's thread: applies at once what other threads left in the dialog's
    // slots (see above), so the controls show their final values; e.g. once the thread
    // that changed them has ended.
    virtual void ApplyControlChanges(WindowHandle dialog) = 0;
    // An icon of the executable's resources; null when there is none.
    virtual IconHandle LoadAppIcon(unsigned id) = 0;

    // --- painting: on the window's own thread, inside its WM_PAINT ------------------------
    virtual bool IsWindowIconic(WindowHandle window) = 0;
    virtual WindowRect GetClientRectOf(WindowHandle window) = 0;
    virtual int GetSystemMetric(int index) = 0;
    // BeginPaint; every paint begun is ended with EndWindowPaint.
    virtual PaintHandle BeginWindowPaint(WindowHandle window) = 0;
    virtual void EndWindowPaint(WindowHandle window, PaintHandle paint) = 0;
    virtual DeviceContextHandle GetPaintDeviceContext(PaintHandle paint) = 0;
    virtual void DrawIconAt(DeviceContextHandle dc, int x, int y, IconHandle icon) = 0;

    // --- the calling thread's message queue ----------------------------------------------
    // Whether a message waits (PeekMessageW with PM_NOREMOVE); sent messages get handled.
    virtual bool HasPendingMessage() = 0;
    // Fetches, translates and dispatches one message, giving dialogs their keyboard
    // handling first. False when the message was WM_QUIT.
    virtual bool PumpOneMessage() = 0;

    // --- threads --------------------------------------------------------------------------
    // Starts `proc(arg)` at once (_beginthreadex); null when it cannot be started.
    virtual ThreadHandle BeginThread(unsigned (*proc)(void*), void* arg, unsigned* threadId) = 0;
    // Whether the thread has ended (WaitForSingleObject with time-out 0).
    virtual bool IsThreadEnded(ThreadHandle thread) = 0;
    // Sleeps until a message for the calling thread arrives (sent or posted) or the thread
    // has ended (MsgWaitForMultipleObjectsEx). A message already waiting ends the wait at
    // once; the caller then dispatches it.
    virtual void WaitForMessageOrThreadEnd(ThreadHandle thread) = 0;
    // Frees the handle; the thread must have ended.
    virtual void CloseThread(ThreadHandle thread) = 0;
};

// The platform in use: the one installed last, else the system's own.
IPlatform& Platform();
// Installs `platform` (nullptr: the system's own again) and returns the one it replaces.
// Tests install their double before anything runs and restore the previous one after.
IPlatform* SetPlatform(IPlatform* platform);
