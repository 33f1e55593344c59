// The system's own platform: Win32 on Windows. Elsewhere (the Linux test builds) files,
// the profile file, named mutexes and threads are real, and there are no windows and no
// registry: those calls fail, and tests override them in a scripted double.
#pragma once

#include "platform/Platform.h"

// Overrides IPlatform's calls with the running system's own. Callers reach it through the
// interface, as CDialogEx does through Platform(), so a test double can take its place.
class CNativePlatform : public IPlatform {
public:
    std::wstring ModuleFileName() override;
    bool ChangeCurrentDirectory(const std::wstring& path) override;
    bool InitCommonControls(unsigned classes) override;
    std::wstring TempFolder() override;

    std::wstring ReadProfileString(const std::wstring& section, const std::wstring& key,
                                   const std::wstring& defaultValue,
                                   const std::wstring& file) override;

    // The named-mutex calls go together: opening or creating gives a handle, TryOwnNamedMutex
    // reports whether it could be owned, ReleaseNamedMutex gives up ownership and CloseNamedMutex
    // ends the handle.
    MutexHandle OpenNamedMutex(const std::wstring& name) override;
    MutexHandle CreateNamedMutex(const std::wstring& name) override;
    MutexWait TryOwnNamedMutex(MutexHandle mutex) override;
    void ReleaseNamedMutex(MutexHandle mutex) override;
    void CloseNamedMutex(MutexHandle mutex) override;

    // Returns nullopt when the value cannot be read; without a registry that is the only outcome.
    std::optional<std::wstring> ReadMachineString(const std::wstring& keyPath,
                                                  const std::wstring& valueName) override;

    int ShowMessageBox(WindowHandle owner, const std::wstring& text, const std::wstring& caption,
                       unsigned type) override;
    // Calls back into `events` on the dialog's creation, commands, painting, drag-icon queries and
    // destruction, and returns the result given to EndModalDialog.
    intptr_t RunModalDialog(IDialogEvents& events, unsigned templateId,
                            WindowHandle owner) override;
    void ApplyControlChanges(WindowHandle dialog) override;
    void EndModalDialog(WindowHandle dialog, intptr_t result) override;
    WindowHandle GetDialogItem(WindowHandle dialog, int id) override;
    void EnableWindow(WindowHandle window, bool enable) override;
    bool IsWindowEnabled(WindowHandle window) override;
    void SetWindowTextOf(WindowHandle window, const std::wstring& text) override;
    std::wstring GetWindowTextOf(WindowHandle window) override;
    intptr_t SendWindowMessage(WindowHandle window, unsigned message, uintptr_t wParam,
                               intptr_t lParam) override;
    IconHandle LoadAppIcon(unsigned id) override;

    // BeginWindowPaint comes before GetPaintDeviceContext and DrawIconAt, and EndWindowPaint takes
    // the same PaintHandle afterwards.
    bool IsWindowIconic(WindowHandle window) override;
    WindowRect GetClientRectOf(WindowHandle window) override;
    int GetSystemMetric(int index) override;
    PaintHandle BeginWindowPaint(WindowHandle window) override;
    void EndWindowPaint(WindowHandle window, PaintHandle paint) override;
    DeviceContextHandle GetPaintDeviceContext(PaintHandle paint) override;
    void DrawIconAt(DeviceContextHandle dc, int x, int y, IconHandle icon) override;

    // Let a caller handle the message queue one message at a time.
    bool HasPendingMessage() override;
    bool PumpOneMessage() override;

    // Threads are real on every build: BeginThread starts proc(arg), IsThreadEnded and
    // WaitForMessageOrThreadEnd watch it, and CloseThread releases its handle.
    ThreadHandle BeginThread(unsigned (*proc)(void*), void* arg, unsigned* threadId) override;
    bool IsThreadEnded(ThreadHandle thread) override;
    void WaitForMessageOrThreadEnd(ThreadHandle thread) override;
    void CloseThread(ThreadHandle thread) override;
};
