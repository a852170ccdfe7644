#pragma once
// "Move": the archive's folder tree, "[Root]" at its top, to choose where the selected files or
// the selected folder go.
#include <QString>

#include <string>
#include <vector>

#include "framework/Dialog.h"

class QLabel;
class QPushButton;
class QTreeView;
class CFolderTreeModel;

namespace varnex {
class Archive;
class FileEntry;
}  // namespace varnex

/// What moves, as the Move dialog and its messages name it: "a.ter" or "3 files".
[[nodiscard]] QString MovedFilesText(const std::vector<const varnex::FileEntry*>& files);
/// Says that moving `what` into the folder `target` was refused and why; nothing moved.
void RefuseMove(const QString& what, const std::string& target, const std::string& reason);

class CMoveDlg : public CDialog {
    Q_OBJECT
  public:
    /// A dialog that says what moves (`what`, e.g. "3 files") and shows `archive`'s folders.
    CMoveDlg(const varnex::Archive& archive, const QString& what, QWidget* parent = nullptr);

    /// Selects the deepest folder on `path` ('\'-separated, case ignored; empty: "[Root]").
    void SelectFolder(const std::string& path);
    /// The chosen folder's path (Windows-1252, '\' between levels); empty for "[Root]".
    [[nodiscard]] std::string TargetPath() const;
    /// The folder tree.
    [[nodiscard]] QTreeView* FolderView() const { return m_tree; }

    /// OK: ends with IDOK once a folder is chosen.
    void OnOK() override;

  private:
    QTreeView* m_tree;
    CFolderTreeModel* m_model;
    QPushButton* m_ok;
};
