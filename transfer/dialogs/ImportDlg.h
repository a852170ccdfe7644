#pragma once
// "PAK Import": the files and directories to import, the compression level, the target folder
// and two options. Keeps no settings between runs (its caller sets the compression it starts
// with); dropped paths are listed when it opens.
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "framework/Dialog.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;

class CImportDlg : public CDialog {
    Q_OBJECT
  public:
    /// The dialog with its controls; fields at their first values.
    explicit CImportDlg(QWidget* parent = nullptr);

    /// Lists the dropped paths, disables what the target and the archive rule out.
    bool OnInitDialog() override;
    /// Builds the file list; an empty list closes the dialog as Cancel does.
    void OnOK() override;
    /// "Files...": adds the chosen files, each unless that exact path is listed.
    void OnFiles();
    /// "Folders...": adds the chosen directory (also when it is listed already).
    void OnFolders();
    /// "Remove": removes the selected items.
    void OnRemove();
    /// The level of the chosen compression item: 0 stores plain, -1 is the default (6).
    [[nodiscard]] int GetCompressionLevel() const;

    /// The source list box.
    [[nodiscard]] QListWidget* SourceList() const { return m_sourceList; }

    int m_includeSubfolders = 0;
    int m_replaceExisting = 0;
    int m_target = 0;       ///< 0: the root, 1: the selected folder
    int m_compression = 4;  ///< index of the compression item (CompressionChoice.h)
    bool m_allowCompression = true;
    QStringList m_dropped;                ///< paths listed when the dialog opens
    std::vector<std::string> m_fileList;  ///< after OK: the listed disk paths, in list order

  protected:
    void DoDataExchange(CDataExchange* dx) override;

  private:
    void BuildControls();
    /// Inserts `path` at its sorted place (case ignored).
    void AddPath(const QString& path);
    /// True when the list holds exactly `path`.
    [[nodiscard]] bool IsListed(const QString& path) const;
    /// The first row that sorts after `path` (or equal to it, with `orEqual`), case ignored.
    [[nodiscard]] int FirstRowAfter(const QString& path, bool orEqual) const;

    QListWidget* m_sourceList;
    QComboBox* m_compressionCombo;
    std::vector<QRadioButton*> m_targetButtons;
    QCheckBox* m_replaceBox;
    QCheckBox* m_subfoldersBox;
    QPushButton* m_removeButton;
};
