// The update dialog. For now it only shows itself; its set-up and the update run come
// with the dialog's own work.
#include "ui/VarnelDlg.h"

#include "res/resource.h"

CVarnelDlg::CVarnelDlg(CWnd* parent) : CDialogEx(IDD_VARNEL_DIALOG, parent) {}

BOOL CVarnelDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    return TRUE;
}
