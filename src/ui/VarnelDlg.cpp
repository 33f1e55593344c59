// The update dialog: its controls, its set-up with the version check, and its painting.
// The update button and the worker's progress are in VarnelDlgRun.cpp; the run itself is
// patch/UpdateRun.h.
#include "ui/VarnelDlg.h"

#include "app/VarnelApp.h"
#include "platform/PaintDC.h"
#include "platform/Platform.h"
#include "res/resource.h"
#include "ui/UpdateSteps.h"

CVarnelDlg::CVarnelDlg(CWnd* parent) : CDialogEx(IDD_VARNEL_DIALOG, parent) {
    m_hIcon = Platform().LoadAppIcon(IDR_MAINFRAME);
}

CVarnelDlg::~CVarnelDlg() = default;

void CVarnelDlg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_GAME_TITLE, m_strTitle);
    DDX_Text(pDX, IDC_INSTALL_FOLDER, m_strFolder);
    DDX_Text(pDX, IDC_CURRENT_FILE, m_strFile);
    DDX_Text(pDX, IDC_FILE_PERCENT, m_strPercent);
    DDX_Control(pDX, IDC_PROGRESS, m_ctrlProgress);
}

BOOL CVarnelDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    CVarnelApp& app = GetVarnelApp();
    m_strGameTitle = CStringUTF8(app.GetProfileString(L"UPDATE", L"TITLE", L"").GetString());
    m_strVersion = PackageVersion(app);

    CStringUTF8 caption("%s %s アップデート", m_strGameTitle.GetText(), m_strVersion.GetText());
    SetWindowText(caption.GetWideText());
    CStringUTF8 title("%s %s", m_strGameTitle.GetText(), m_strVersion.GetText());
    m_strTitle = CString(title.ToUtf16());
    CStringUTF8 folder(app.m_strInstallFolder);
    m_strFolder = CString(folder.ToUtf16());

    CheckInstalledVersion(app, m_strVersion);

    m_ctrlProgress.SetRange(0, 100);
    UpdateData(FALSE);
    return TRUE;
}

// Only the minimised window needs the icon drawn by hand; otherwise the system paints.
void CVarnelDlg::OnPaint() {
    if (!IsIconic()) {
        CDialogEx::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, dc.GetSafeHdc(), 0);

    const int cxIcon = Platform().GetSystemMetric(SM_CXICON);
    const int cyIcon = Platform().GetSystemMetric(SM_CYICON);
    WindowRect rect;
    GetClientRect(&rect);
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

IconHandle CVarnelDlg::OnQueryDragIcon() {
    return m_hIcon;
}
