// The update dialog (template 102): names the game, the version and the installation
// folder, and runs the update.
#pragma once

#include "platform/DialogEx.h"

class CVarnelDlg : public CDialogEx {
public:
    explicit CVarnelDlg(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
};
