// The framework's window object, as far as the dialog and the worker need it. A CWnd
// refers to a window of the current platform (Platform.h) by its handle; it owns nothing.
#pragma once

#include "platform/WinDefs.h"
#include "platform/WinString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CWnd {
public:
    CWnd() = default;
    explicit CWnd(WindowHandle window) : m_hWnd(window) {}
    virtual ~CWnd() = default;

    WindowHandle GetSafeHwnd() const { return m_hWnd; }
    void SetWindowText(const wchar_t* text);
    CString GetWindowText() const;
    BOOL EnableWindow(BOOL enable);
    BOOL IsWindowEnabled() const;
    intptr_t SendMessage(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
    // WM_SETICON; returns the icon that was set before.
    IconHandle SetIcon(IconHandle icon, BOOL bigIcon);
    BOOL IsIconic() const;
    void GetClientRect(WindowRect* rect) const;

    // Child control `id`. The pointer stays valid as long as this window object; call it
    // on the window's own thread.
    CWnd* GetDlgItem(int id);
    // Sets a child control's text; safe from another thread, where the control takes the
    // text as its latest value at the dialog's next repaint tick (Platform.h).
    void SetDlgItemText(int id, const wchar_t* text);

    // Makes `control` stand for child `id` until this window goes; a control that
    // already stands for a window stays as it is (DDX_Control).
    void AttachControl(CWnd& control, int id);

    WindowHandle m_hWnd = nullptr;

protected:
    // Forgets the handles of the window, of GetDlgItem's children and of the attached
    // controls: the window has gone.
    void DetachWindow();

private:
    std::map<int, std::unique_ptr<CWnd>> m_children; // GetDlgItem's objects
    std::vector<CWnd*> m_attached;

public:
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
};

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    int SetPos(int position);
};

// Data exchange between a dialog's members and its controls (UpdateData).
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate; // true: controls to members
    CWnd* m_pDlgWnd;
};

void DDX_Text(CDataExchange* pDX, int id, CString& value);
// Attaches control `id` to `control` the first time; later calls leave it attached.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
