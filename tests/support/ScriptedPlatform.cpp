/*
 * Implements the scripted platform: each modal dialog is a VarnelWindow tree kept in m_dialogs,
 * the registry is a map with case-folded key and value names, mutex calls go through to
 * CNativePlatform while being recorded and counted, and posted tasks wait in a queue until
 * PumpOneMessage runs them. RunModalDialog builds the tree and drives the script through a
 * CScriptedDialog, which reads controls back through GetDialogItem and the text and enable
 * accessors. All shared state sits under the one non-recursive m_lock. Record takes that lock
 * itself, so it is called only while the lock is not held, and tasks and dialog events run outside
 * it so they can call back into the platform.
 */
#include "support/ScriptedPlatform.h"

#include "text/Conversion.h"

#include <algorithm>
#include <stdexcept>

namespace {

// WindowHandle and VarnelWindow* are the same pointer type here, so both conversions return their
// argument unchanged.
VarnelWindow* W(WindowHandle handle) {
    return handle;
}

WindowHandle H(VarnelWindow* window) {
    return window;
}

// Lowers ASCII A–Z only, e.g. "SOFTWARE\Foo" becomes "software\foo"; any other character,
// including non-ASCII letters, is kept as it is.
std::wstring FoldCase(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return text;
}

struct ControlSpec {
    int id;
    const wchar_t* className;
    const wchar_t* text;
};

// The controls of the update dialog's template (102) that have an id, with their
// template texts.
const ControlSpec kUpdateDialogControls[] = {
    {1, L"Button", L"更新"},  {2, L"Button", L"閉じる"},         {1000, L"Static", L""},
    {1001, L"Edit", L""},     {1003, L"msctls_progress32", L""}, {1004, L"Static", L"スタティック"},
    {1005, L"Static", L"0%"},
};

// Only template 102 gets child controls; any other id yields a bare dialog, on which every Item
// call throws.
std::unique_ptr<VarnelWindow> MakeDialog(unsigned templateId) {
    auto dialog = std::make_unique<VarnelWindow>();
    dialog->className = L"#32770";
    if (templateId == 102) {
        for (const ControlSpec& spec : kUpdateDialogControls) {
            auto control = std::make_unique<VarnelWindow>();
            control->id = spec.id;
            control->className = spec.className;
            control->text = spec.text;
            // Same as the field's default: low word 0, high word 0x64, a 0–100 range.
            control->progressRange = 0x00640000;
            dialog->children.push_back(std::move(control));
        }
    }
    return dialog;
}

} // namespace

std::string Narrow(const std::wstring& wide) {
    return WideToUtf8(wide);
}

// --- the dialog as the script sees it ------------------------------------------------------

void CScriptedDialog::Press(int id) {
    // Recorded before the handler runs, so the press comes ahead of any events the handler causes.
    m_platform.Record("press:" + std::to_string(id));
    m_events.OnDialogCommand(id);
}

VarnelWindow& CScriptedDialog::Item(int id) {
    // Searches only the dialog's direct children, returning the first with a matching id.
    VarnelWindow* item = W(m_platform.GetDialogItem(H(&m_window), id));
    if (!item) {
        throw std::logic_error("the dialog has no control " + std::to_string(id));
    }
    return *item;
}

std::wstring CScriptedDialog::TextOf(int id) {
    return m_platform.GetWindowTextOf(H(&Item(id)));
}

bool CScriptedDialog::IsEnabled(int id) {
    return m_platform.IsWindowEnabled(H(&Item(id)));
}

// --- set-up and records ---------------------------------------------------------------------

void CScriptedPlatform::SetMachineString(const std::wstring& keyPath, const std::wstring& valueName,
                                         const std::wstring& value) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Folds both the key path and the value name, so lookups in either case find the value.
    m_registry[FoldCase(keyPath)][FoldCase(valueName)] = value;
}

void CScriptedPlatform::AddMachineKey(const std::wstring& keyPath) {
    std::lock_guard<std::mutex> guard(m_lock);
    // operator[] makes an empty value map, so ReadMachineString then answers an empty string
    // instead of nullopt.
    m_registry[FoldCase(keyPath)];
}

void CScriptedPlatform::PostMessageTask(std::function<void()> task) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_tasks.push_back(std::move(task));
}

std::vector<CMessageBoxRecord> CScriptedPlatform::MessageBoxes() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messageBoxes;
}

std::vector<std::string> CScriptedPlatform::Events() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

int CScriptedPlatform::OpenMutexHandles() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_openMutexHandles;
}

int CScriptedPlatform::DialogsRun() {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_dialogs.size());
}

void CScriptedPlatform::Record(std::string event) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back(std::move(event));
}

// --- process, mutexes, registry --------------------------------------------------------------

std::wstring CScriptedPlatform::ModuleFileName() {
    return modulePath;
}

std::wstring CScriptedPlatform::TempFolder() {
    return tempFolder;
}

MutexHandle CScriptedPlatform::OpenNamedMutex(const std::wstring& name) {
    Record("mutex-open");
    MutexHandle mutex = CNativePlatform::OpenNamedMutex(name);
    // Counts only handles that were actually opened, so a failed open leaves OpenMutexHandles
    // unchanged.
    if (mutex) {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_openMutexHandles;
    }
    return mutex;
}

MutexHandle CScriptedPlatform::CreateNamedMutex(const std::wstring& name) {
    Record("mutex-create");
    // The attempt is still recorded, but the native mutex is never made and the count stays as it
    // was.
    if (failCreateMutex) {
        return nullptr;
    }
    MutexHandle mutex = CNativePlatform::CreateNamedMutex(name);
    if (mutex) {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_openMutexHandles;
    }
    return mutex;
}

MutexWait CScriptedPlatform::TryOwnNamedMutex(MutexHandle mutex) {
    Record("mutex-own");
    // A scripted result skips the real wait entirely.
    if (ownMutexResult) {
        return *ownMutexResult;
    }
    return CNativePlatform::TryOwnNamedMutex(mutex);
}

void CScriptedPlatform::ReleaseNamedMutex(MutexHandle mutex) {
    Record("mutex-release");
    CNativePlatform::ReleaseNamedMutex(mutex);
}

void CScriptedPlatform::CloseNamedMutex(MutexHandle mutex) {
    Record("mutex-close");
    CNativePlatform::CloseNamedMutex(mutex);
    std::lock_guard<std::mutex> guard(m_lock);
    // Decrements on every close, whatever the handle, so closing a handle twice drives the count
    // below the real number.
    --m_openMutexHandles;
}

std::optional<std::wstring> CScriptedPlatform::ReadMachineString(const std::wstring& keyPath,
                                                                 const std::wstring& valueName) {
    // Recorded before locking, because Record takes m_lock itself. Results: unknown key gives
    // nullopt; known key without the value gives an empty string; otherwise the stored value.
    Record("registry:" + Narrow(keyPath));
    std::lock_guard<std::mutex> guard(m_lock);
    const auto key = m_registry.find(FoldCase(keyPath));
    if (key == m_registry.end()) {
        return std::nullopt;
    }
    const auto value = key->second.find(FoldCase(valueName));
    return value == key->second.end() ? std::wstring() : value->second;
}

// --- windows ----------------------------------------------------------------------------------

int CScriptedPlatform::ShowMessageBox(WindowHandle owner, const std::wstring& text,
                                      const std::wstring& caption, unsigned type) {
    Record("message:" + Narrow(text));
    std::lock_guard<std::mutex> guard(m_lock);
    m_messageBoxes.push_back({owner, text, caption, type});
    // Every box is answered as if OK were pressed, whatever buttons the type asks for.
    return IDOK;
}

intptr_t CScriptedPlatform::RunModalDialog(IDialogEvents& events, unsigned templateId,
                                           WindowHandle) {
    // The pointer stays valid after the lock is dropped: m_dialogs owns the window through a
    // unique_ptr, and growing the vector moves only the pointers.
    VarnelWindow* dialog = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_dialogs.push_back(MakeDialog(templateId));
        dialog = m_dialogs.back().get();
    }
    Record("dialog-created:" + std::to_string(templateId));
    CScriptedDialog run(*this, *dialog, events);
    try {
        events.OnDialogCreated(H(dialog));
        // OnDialogCreated may already end the dialog; it is then never shown and no script step
        // runs.
        if (!dialog->ended) {
            dialog->visible = true;
            Record("dialog-shown");
        }
        // With no script, a single IDCANCEL press stands in for one.
        const std::vector<DialogStep> script =
            dialogScript.empty()
                ? std::vector<DialogStep>{[](CScriptedDialog& d) { d.Press(IDCANCEL); }}
                : dialogScript;
        for (const DialogStep& step : script) {
            // The end is checked before each step, so steps after an EndModalDialog are skipped.
            if (dialog->ended) {
                break;
            }
            step(run);
        }
        if (!dialog->ended) {
            throw std::logic_error("the scripted dialog was left open");
        }
    } catch (...) {
        dialog->visible = false;
        Record("dialog-destroyed");
        events.OnDialogDestroyed();
        throw;
    }
    dialog->visible = false;
    Record("dialog-destroyed");
    events.OnDialogDestroyed();
    return dialog->result;
}

// Only marks the window; RunModalDialog notices after the current step returns.
void CScriptedPlatform::EndModalDialog(WindowHandle dialog, intptr_t result) {
    std::lock_guard<std::mutex> guard(m_lock);
    W(dialog)->ended = true;
    W(dialog)->result = result;
}

WindowHandle CScriptedPlatform::GetDialogItem(WindowHandle dialog, int id) {
    // Null dialog returns null before taking the lock.
    if (!dialog) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& child : W(dialog)->children) {
        if (child->id == id) {
            return H(child.get());
        }
    }
    return nullptr;
}

void CScriptedPlatform::EnableWindow(WindowHandle window, bool enable) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (window) {
        W(window)->enabled = enable;
    }
}

bool CScriptedPlatform::IsWindowEnabled(WindowHandle window) {
    std::lock_guard<std::mutex> guard(m_lock);
    return window && W(window)->enabled;
}

void CScriptedPlatform::SetWindowTextOf(WindowHandle window, const std::wstring& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (window) {
        W(window)->text = text;
    }
}

std::wstring CScriptedPlatform::GetWindowTextOf(WindowHandle window) {
    std::lock_guard<std::mutex> guard(m_lock);
    return window ? W(window)->text : std::wstring();
}

// Each handled message returns the value it replaced, e.g. PBM_SETPOS 40 on a bar at 25 returns
// 25; any other message, or a null window, returns 0 and changes nothing.
intptr_t CScriptedPlatform::SendWindowMessage(WindowHandle window, unsigned message,
                                              uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!window) {
        return 0;
    }
    VarnelWindow& target = *W(window);
    if (message == PBM_SETRANGE) {
        const intptr_t previous = static_cast<intptr_t>(target.progressRange);
        target.progressRange = static_cast<uintptr_t>(lParam);
        return previous;
    }
    if (message == PBM_SETPOS) {
        const int previous = target.progressPos;
        target.progressPos = static_cast<int>(wParam);
        return previous;
    }
    if (message == WM_SETICON) {
        // Any wParam other than ICON_BIG sets the small icon.
        IconHandle& slot = wParam == ICON_BIG ? target.bigIcon : target.smallIcon;
        const IconHandle previous = slot;
        slot = reinterpret_cast<IconHandle>(lParam);
        return reinterpret_cast<intptr_t>(previous);
    }
    return 0;
}

IconHandle CScriptedPlatform::LoadAppIcon(unsigned id) {
    // A recognisable non-null value per id; nothing dereferences an icon.
    return reinterpret_cast<IconHandle>(static_cast<uintptr_t>(0x10000 + id));
}

bool CScriptedPlatform::HasPendingMessage() {
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_tasks.empty();
}

// Tasks run first in, first out, one per call; an empty queue still reports success.
bool CScriptedPlatform::PumpOneMessage() {
    std::function<void()> task;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_tasks.empty()) {
            return true;
        }
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
    }
    // Runs after the lock is released, since a task may call platform methods that take m_lock
    // again.
    task();
    return true;
}
