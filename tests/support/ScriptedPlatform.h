// A platform for tests: the system's own files, profile file, named mutexes and threads
// (CNativePlatform), with scripted windows, a registry of the test's making and recorded
// message boxes. Install it with CPlatformScope for the length of a test.
//
// Modal dialogs exist as VarnelWindow trees. RunModalDialog tells the dialog it was
// created, then runs the test's script steps one after the other until the dialog has
// ended; with no script, it presses IDCANCEL. A dialog still open after its script fails
// the run with std::logic_error.
//
// Records are kept under a lock: a worker thread may touch controls while the dialog's
// thread runs the script.
#pragma once

#include "platform/NativePlatform.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct VarnelWindow {
    int id = 0;
    std::wstring className;
    std::wstring text;
    bool enabled = true;
    bool visible = false;
    bool ended = false;
    intptr_t result = 0;
    uintptr_t progressRange = 0x00640000; // PBM_SETRANGE's lParam: low word min, high max
    int progressPos = 0;
    IconHandle bigIcon = nullptr;
    IconHandle smallIcon = nullptr;
    std::vector<std::unique_ptr<VarnelWindow>> children;
};

struct CMessageBoxRecord {
    WindowHandle owner;
    std::wstring text;
    std::wstring caption;
    unsigned type;
};

class CScriptedPlatform;

// The dialog being run, as the script sees it.
class CScriptedDialog {
public:
    CScriptedDialog(CScriptedPlatform& platform, VarnelWindow& window, IDialogEvents& events)
        : m_platform(platform), m_window(window), m_events(events) {}

    // The user presses button `id` (or Enter / Esc for IDOK / IDCANCEL).
    void Press(int id);
    VarnelWindow& Window() { return m_window; }
    // Control `id`; fails the test when the dialog has none.
    VarnelWindow& Item(int id);
    // The control's text, read under the platform's lock (safe while a worker runs).
    std::wstring TextOf(int id);
    bool IsEnabled(int id);

private:
    CScriptedPlatform& m_platform;
    VarnelWindow& m_window;
    IDialogEvents& m_events;
};

class CScriptedPlatform : public CNativePlatform {
public:
    using DialogStep = std::function<void(CScriptedDialog&)>;

    // --- what the test sets up -------------------------------------------------------------
    std::wstring modulePath;
    // The temporary folder, with its separator; empty (the default) leaves the updater
    // without its default log, so tests write none unless they ask for one.
    std::wstring tempFolder;
    std::vector<DialogStep> dialogScript;
    // Registry values of HKEY_LOCAL_MACHINE; key paths compare without regard to case.
    void SetMachineString(const std::wstring& keyPath, const std::wstring& valueName,
                          const std::wstring& value);
    // Makes the key exist without the value.
    void AddMachineKey(const std::wstring& keyPath);
    // Injected mutex failures; otherwise the real named mutex answers.
    bool failCreateMutex = false;
    std::optional<MutexWait> ownMutexResult;
    // Messages for the calling thread's queue, run one by one by PumpOneMessage.
    void PostMessageTask(std::function<void()> task);

    // --- what the test reads afterwards ----------------------------------------------------
    std::vector<CMessageBoxRecord> MessageBoxes();
    // Everything observable in order: "message:<text>", "registry:<key>",
    // "mutex-open", "mutex-create", "mutex-own", "mutex-release", "mutex-close",
    // "dialog-created:<template>", "dialog-shown", "press:<id>", "dialog-destroyed".
    std::vector<std::string> Events();
    // Mutex handles created or opened and not closed yet.
    int OpenMutexHandles();
    // The dialog windows run so far, kept after they ended.
    int DialogsRun();

    // --- the platform ------------------------------------------------------------------------
    std::wstring ModuleFileName() override;
    std::wstring TempFolder() override;
    MutexHandle OpenNamedMutex(const std::wstring& name) override;
    MutexHandle CreateNamedMutex(const std::wstring& name) override;
    MutexWait TryOwnNamedMutex(MutexHandle mutex) override;
    void ReleaseNamedMutex(MutexHandle mutex) override;
    void CloseNamedMutex(MutexHandle mutex) override;
    std::optional<std::wstring> ReadMachineString(const std::wstring& keyPath,
                                                  const std::wstring& valueName) override;
    int ShowMessageBox(WindowHandle owner, const std::wstring& text, const std::wstring& caption,
                       unsigned type) override;
    // Control changes from another thread take effect when made here, so none wait.
    void ApplyControlChanges(WindowHandle) override {}
    intptr_t RunModalDialog(IDialogEvents& events, unsigned templateId,
                            WindowHandle owner) override;
    void EndModalDialog(WindowHandle dialog, intptr_t result) override;
    WindowHandle GetDialogItem(WindowHandle dialog, int id) override;
    void EnableWindow(WindowHandle window, bool enable) override;
    bool IsWindowEnabled(WindowHandle window) override;
    void SetWindowTextOf(WindowHandle window, const std::wstring& text) override;
    std::wstring GetWindowTextOf(WindowHandle window) override;
    intptr_t SendWindowMessage(WindowHandle window, unsigned message, uintptr_t wParam,
                               intptr_t lParam) override;
    IconHandle LoadAppIcon(unsigned id) override;
    bool HasPendingMessage() override;
    bool PumpOneMessage() override;

private:
    friend class CScriptedDialog;
    void Record(std::string event);

    std::mutex m_lock;
    std::vector<std::string> m_events;
    std::vector<CMessageBoxRecord> m_messageBoxes;
    std::map<std::wstring, std::map<std::wstring, std::wstring>> m_registry; // folded keys
    std::vector<std::unique_ptr<VarnelWindow>> m_dialogs;
    std::deque<std::function<void()>> m_tasks;
    int m_openMutexHandles = 0;
};

// Installs a platform for the scope's lifetime, then puts back the one before.
class CPlatformScope {
public:
    explicit CPlatformScope(IPlatform& platform) : m_previous(SetPlatform(&platform)) {}
    ~CPlatformScope() { SetPlatform(m_previous); }
    CPlatformScope(const CPlatformScope&) = delete;
    CPlatformScope& operator=(const CPlatformScope&) = delete;

private:
    IPlatform* m_previous;
};

// Narrow text of a wide one, for readable test output.
std::string Narrow(const std::wstring& wide);
