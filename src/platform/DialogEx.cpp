// The modal dialog: DoModal hands the dialog to the platform, which calls back on
// creation, on each button and on destruction.
#include "platform/DialogEx.h"

CDialogEx::CDialogEx(unsigned templateId, CWnd* parent)
    : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialogEx::~CDialogEx() = default;

intptr_t CDialogEx::DoModal() {
    WindowHandle owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    return Platform().RunModalDialog(*this, m_nIDTemplate, owner);
}

BOOL CDialogEx::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

void CDialogEx::EndDialog(int result) {
    Platform().EndModalDialog(m_hWnd, result);
}

BOOL CDialogEx::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialogEx::OnOK() {
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialogEx::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialogEx::DoDataExchange(CDataExchange*) {}

void CDialogEx::OnPaint() {
    m_bSystemPaints = true;
}

IconHandle CDialogEx::OnQueryDragIcon() {
    return nullptr;
}

bool CDialogEx::OnDialogCreated(WindowHandle dialog) {
    m_hWnd = dialog;
    return OnInitDialog() != FALSE;
}

void CDialogEx::OnDialogCommand(int id) {
    // Enter and Esc ask for IDOK and IDCANCEL even while those buttons are disabled;
    // a disabled button means its action must not run now (an update is running).
    WindowHandle button = Platform().GetDialogItem(m_hWnd, id);
    if (button && !Platform().IsWindowEnabled(button)) {
        return;
    }
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

void CDialogEx::OnDialogDestroyed() {
    DetachWindow();
}

bool CDialogEx::OnDialogPaint() {
    m_bSystemPaints = false;
    OnPaint();
    return !m_bSystemPaints;
}

IconHandle CDialogEx::OnDialogQueryDragIcon() {
    return OnQueryDragIcon();
}
