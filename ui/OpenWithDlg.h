#pragma once
// "Open With": the program to open one file with, typed as a command line (or chosen with
// Browse, or among the recent ones), and whether to keep it for every file of that extension.
#include <QString>
#include <QStringList>

#include "framework/Dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class COpenWithDlg : public CDialog {
    Q_OBJECT
  public:
    /// A dialog for the file `name` whose extension is `extension` (empty: none, and then no
    /// choice can be kept).
    COpenWithDlg(const QString& name, const QString& extension, QWidget* parent = nullptr);

    /// The command line: a program and its arguments, "%f" standing for the file.
    QString m_command;
    /// The command lines run before, offered in the command field's list.
    QStringList m_recent;
    /// 1 when the program is to be kept for the extension.
    int m_always = 0;
    /// True when the user chose to pick the program in the desktop's own chooser instead.
    bool m_useDesktop = false;

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnInitDialog() override;
    /// Refuses a command line that names no program that can be found.
    void OnOK() override;

  private:
    void OnBrowse();

    QComboBox* m_commandCombo;
    QLineEdit* m_commandEdit;
    QCheckBox* m_alwaysBox;
    QPushButton* m_browseButton;
    QPushButton* m_desktopButton;
};
