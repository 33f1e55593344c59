// Window objects over the current platform's window handles.
#include "platform/Wnd.h"

#include "platform/Platform.h"

void CWnd::SetWindowText(const wchar_t* text) {
    Platform().SetWindowTextOf(m_hWnd, text ? text : L"");
}

CString CWnd::GetWindowText() const {
    return CString(Platform().GetWindowTextOf(m_hWnd));
}

BOOL CWnd::EnableWindow(BOOL enable) {
    // Read before the change, so the result says whether the window was disabled before this call,
    // as Win32's EnableWindow does.
    const bool wasDisabled = !Platform().IsWindowEnabled(m_hWnd);
    Platform().EnableWindow(m_hWnd, enable != FALSE);
    return wasDisabled ? TRUE : FALSE;
}

BOOL CWnd::IsWindowEnabled() const {
    return Platform().IsWindowEnabled(m_hWnd) ? TRUE : FALSE;
}

intptr_t CWnd::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    return Platform().SendWindowMessage(m_hWnd, message, wParam, lParam);
}

IconHandle CWnd::SetIcon(IconHandle icon, BOOL bigIcon) {
    // The message's result is the icon set before, cast back from intptr_t.
    return reinterpret_cast<IconHandle>(
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<intptr_t>(icon)));
}

BOOL CWnd::IsIconic() const {
    return Platform().IsWindowIconic(m_hWnd) ? TRUE : FALSE;
}

void CWnd::GetClientRect(WindowRect* rect) const {
    *rect = Platform().GetClientRectOf(m_hWnd);
}

// A missing child gives null and creates no object.
CWnd* CWnd::GetDlgItem(int id) {
    WindowHandle child = Platform().GetDialogItem(m_hWnd, id);
    if (!child) {
        return nullptr;
    }
    // Each id keeps one object, made on first use and re-pointed at the current child handle on
    // every call, so the same pointer comes back for an id.
    std::unique_ptr<CWnd>& object = m_children[id];
    if (!object) {
        object = std::make_unique<CWnd>();
    }
    object->m_hWnd = child;
    return object.get();
}

// Works on the handle directly without making a child object, so other threads can call it.
void CWnd::SetDlgItemText(int id, const wchar_t* text) {
    Platform().SetWindowTextOf(Platform().GetDialogItem(m_hWnd, id), text ? text : L"");
}

void CWnd::AttachControl(CWnd& control, int id) {
    // A control that already has a handle is neither re-pointed nor listed again, so repeated
    // DDX_Control calls attach it once.
    if (control.m_hWnd) {
        return;
    }
    control.m_hWnd = Platform().GetDialogItem(m_hWnd, id);
    m_attached.push_back(&control);
}

void CWnd::DetachWindow() {
    // Only handles are cleared: GetDlgItem's objects stay in m_children, so their pointers remain
    // valid, and attached controls can be attached again.
    m_hWnd = nullptr;
    for (auto& child : m_children) {
        child.second->m_hWnd = nullptr;
    }
    for (CWnd* control : m_attached) {
        control->m_hWnd = nullptr;
    }
    m_attached.clear();
}

void CProgressCtrl::SetRange(short lower, short upper) {
    // Each bound is taken as 16 bits, lower in the low word: SetRange(0, 100) sends 0x00640000,
    // and -1 becomes 0xFFFF.
    const intptr_t range = static_cast<intptr_t>(static_cast<uint16_t>(lower)) |
                           (static_cast<intptr_t>(static_cast<uint16_t>(upper)) << 16);
    SendMessage(PBM_SETRANGE, 0, range);
}

int CProgressCtrl::SetPos(int position) {
    // The message's result, the previous position, is returned.
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<uintptr_t>(position), 0));
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    // The control is looked up on every call; m_bSaveAndValidate chooses the direction, control to
    // value when set, value to control when clear.
    WindowHandle control = Platform().GetDialogItem(pDX->m_pDlgWnd->m_hWnd, id);
    if (pDX->m_bSaveAndValidate) {
        value = CString(Platform().GetWindowTextOf(control));
    } else {
        Platform().SetWindowTextOf(control, value.Wide());
    }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    pDX->m_pDlgWnd->AttachControl(control, id);
}
