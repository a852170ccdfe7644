#pragma once
// The About box: the application icon, "Varnex Version" with the release number, and OK.
#include "framework/Dialog.h"

class CAboutDlg : public CDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
