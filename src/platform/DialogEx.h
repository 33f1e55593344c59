// The framework's modal dialog: a window built from a dialog template, run by DoModal on
// the calling thread through the current platform (Platform.h).
//
// Exceptions thrown by OnInitDialog, OnOK or OnCancel end the dialog and leave DoModal;
// a dialog whose OnInitDialog throws is never shown.
#pragma once

#include "platform/Platform.h"
#include "platform/Wnd.h"

#include <exception>

class CDialogEx : public CWnd, private IDialogEvents {
public:
    explicit CDialogEx(unsigned templateId, CWnd* parent = nullptr);
    ~CDialogEx() override;

    // Runs the dialog until EndDialog; returns the result given to it, -1 when the
    // dialog could not be created.
    virtual intptr_t DoModal();

    // Fetches (saveAndValidate) or shows the members exchanged by DoDataExchange.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void EndDialog(int result);

protected:
    // The framework's set-up: shows the members in the controls. Returns TRUE to let the
    // platform put the focus on the first tab stop.
    virtual BOOL OnInitDialog();
    // IDOK and IDCANCEL end the dialog with that result.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    // WM_PAINT: the system paints the dialog unless an override paints it itself (with a
    // CPaintDC) instead of calling this.
    virtual void OnPaint();
    // WM_QUERYDRAGICON: null lets the system choose the icon.
    virtual IconHandle OnQueryDragIcon();

    unsigned m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    bool OnDialogCreated(WindowHandle dialog) override;
    void OnDialogCommand(int id) override;
    void OnDialogDestroyed() override;
    bool OnDialogPaint() override;
    IconHandle OnDialogQueryDragIcon() override;

    bool m_bSystemPaints = false;
};
