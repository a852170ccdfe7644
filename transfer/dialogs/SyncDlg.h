#pragma once
// "Update from Folder": a directory and the archive folder it matches, compared at once, and the
// changes a sync would make listed (A / M / D) before anything is applied. OK is open only while
// the list shown is that of the directory and folder chosen.
#include <QString>

#include "framework/Dialog.h"
#include "transfer/FolderCompare.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CSyncDlg : public CDialog {
    Q_OBJECT
  public:
    /// The dialog for `archive`, which must not change while the dialog lives.
    explicit CSyncDlg(const varnex::Archive& archive, QWidget* parent = nullptr);

    /// Shows the fields; compares at once when a directory is given.
    bool OnInitDialog() override;
    /// Compares first unless the list shown is the comparison; closes with OK when it can be
    /// applied.
    void OnOK() override;
    /// "&Browse...": the desktop's folder chooser; a choice is compared at once.
    void OnBrowse();
    /// "&Compare": compares the directory with the archive folder and lists the changes.
    void OnCompare();

    /// The change list.
    [[nodiscard]] QListWidget* ChangeList() const { return m_changeList; }

    QString m_directory;      ///< the disk directory
    QString m_folder;         ///< the archive folder (UTF-8, '\' or '/'); empty for the root
    int m_deleteMissing = 0;  ///< "Remove files missing from the folder"
    varnex::SyncPlan m_plan;  ///< after OK: the comparison to apply

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void Invalidate();
    void ShowPlan();
    void ShowCounts();

    const varnex::Archive& m_archive;
    bool m_compared = false;
    QLineEdit* m_directoryEdit;
    QLineEdit* m_folderEdit;
    QPushButton* m_browseButton;
    QPushButton* m_compareButton;
    QListWidget* m_changeList;
    QLabel* m_countsLabel;
    QCheckBox* m_deleteBox;
    QPushButton* m_okButton = nullptr;
};
