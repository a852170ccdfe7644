#pragma once
// "PAK Export": where the exported files go, which of them (the scope) and how. The target
// folder, the two options and the last file type are remembered in "Settings.Export", written
// on OK only; " only files of type " starts off at every opening. A scope that takes
// sub-folders uses folder names unless turned off for the run: flattened, same-named files clash.
#include <QString>

#include <vector>

#include "framework/Dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CExportDlg : public CDialog {
    Q_OBJECT
  public:
    /// The dialog with its controls; fields at their first values.
    explicit CExportDlg(QWidget* parent = nullptr);

    /// Reads the settings, disables the scopes below the initial one and the type box.
    bool OnInitDialog() override;
    /// Reads the controls, writes the settings, closes with OK.
    void OnOK() override;
    /// "&Browse...": the desktop's folder chooser; a choice becomes the target folder.
    void OnBrowse();
    /// " only files of type ": the type box follows the check box.
    void OnOnlyFileType();

    int m_scope = 0;  ///< an ExportScope as an int: the index of the scope button that is on
    int m_useFolderNames = 0;
    int m_overwriteExisting = 0;
    int m_onlyFileType = 0;
    QString m_fileType;
    QString m_targetPath;

  protected:
    void DoDataExchange(CDataExchange* dx) override;

  private:
    void BuildControls();
    /// Shows the folder-names choice that belongs to `scope`.
    void ShowFolderNamesFor(int scope);
    /// Notes a change of the folder-names box for the scope it was made in.
    void OnFolderNamesToggled(bool on);

    bool m_savedFolderNames = false;  ///< the remembered choice, for scopes without sub-folders
    bool m_treeFolderNames = true;    ///< this run's choice for scopes with sub-folders
    bool m_showingScope = false;

    QLineEdit* m_targetEdit;
    QPushButton* m_browseButton;
    std::vector<QRadioButton*> m_scopeButtons;
    QCheckBox* m_overwriteBox;
    QCheckBox* m_folderNamesBox;
    QCheckBox* m_onlyTypeBox;
    QComboBox* m_typeCombo;
};
