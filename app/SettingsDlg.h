#pragma once
// "Settings": the compression the import dialog starts with, whether deleting asks first, the
// program View runs (the desktop's choice or a command line), the programs Open With keeps per
// extension (which can be removed), and whether the window reopens as it was left. The dialog only
// exchanges the values; its caller loads and stores them.
#include <QString>

#include <map>
#include <vector>

#include "app/VarnexSettings.h"
#include "framework/Dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class CSettingsDlg : public CDialog {
    Q_OBJECT
  public:
    /// The dialog with its controls, showing `settings` once it opens.
    explicit CSettingsDlg(const CVarnexSettings& settings, QWidget* parent = nullptr);

    /// Fills the controls; the command field is enabled only with its choice.
    bool OnInitDialog() override;
    /// Refuses a chosen command that names no program; else reads the controls and ends.
    void OnOK() override;
    /// The values as the fields hold them (after OK: as the user left them).
    [[nodiscard]] CVarnexSettings Result() const;

    int m_compression = 0;    ///< index of the compression item
    int m_confirmDelete = 0;  ///< 0 or 1
    int m_viewChoice = 0;     ///< 0: the desktop's choice, 1: the command
    QString m_viewCommand;
    int m_restoreWindow = 1;  ///< 0 or 1
    std::map<QString, QString> m_openWith;  ///< Open With's kept programs, as the list shows

  protected:
    void DoDataExchange(CDataExchange* dx) override;

  private:
    void BuildControls();
    [[nodiscard]] QWidget* BuildOpenWithList();
    void FillOpenWithList();
    void OnRemoveOpenWith();

    QStringList m_recentCommands;  ///< passed through unchanged
    QTreeWidget* m_openWithList;
    QPushButton* m_removeButton;

    QComboBox* m_compressionCombo;
    QCheckBox* m_confirmBox;
    std::vector<QRadioButton*> m_viewButtons;
    QLineEdit* m_commandEdit;
    QCheckBox* m_restoreBox;
};
