#pragma once
// The left pane: the archive's folders as a tree below "[Root]". Selecting an item makes its
// folder the document's selected folder and the file list shows its files. The folder
// commands (insert, rename, delete, each with everything below) work on the selected item.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/View.h"

class QDropEvent;
class QTreeView;
class CFolderTreeModel;
class CVarnexDoc;

namespace varnex {
class FolderNode;
class FolderEntry;
}  // namespace varnex

class CLeftView : public CView {
    Q_OBJECT
  public:
    CLeftView();

    /// Rebuilds the tree and selects "[Root]".
    void OnInitialUpdate() override;
    /// Rebuilds the tree from the archive and selects the old path again.
    void OnUpdate(CView* sender, std::intptr_t hint, void* object) override;

    /// The selected item's path (Windows-1252, '\' between levels); empty for "[Root]".
    [[nodiscard]] std::string GetSelectedPath() const;
    /// The tree control (the one to focus).
    [[nodiscard]] QWidget* FocusTarget() const;
    /// The tree control.
    [[nodiscard]] QTreeView* Tree() const { return m_tree; }
    /// Selects the deepest item on `path` ('\'-separated, case ignored) and shows it.
    void SelectFolderPath(std::string_view path);
    /// Selects the item above the selected one; false at "[Root]".
    bool SelectParentFolder();
    /// True when an item other than "[Root]" is selected.
    [[nodiscard]] bool HasParentFolder() const;
    /// Moves the folder at `path` with everything below it into the folder at `target` (empty:
    /// the root) as one step; the tree keeps its open levels and selection, which follow the
    /// folder. A refusal is shown and nothing moves. False when refused.
    bool MoveFolderTo(const std::string& path, const std::string& target);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    [[nodiscard]] CVarnexDoc* GetVarnexDoc() const;
    [[nodiscard]] const varnex::FolderNode* SelectedNode() const;
    // A folder that moved: what lay at or below `from` now lies below `to`.
    struct PathMove {
        std::string from;
        std::string to;
    };
    void Rebuild(const std::string& select, const PathMove& moved = {});
    [[nodiscard]] std::vector<std::string> ExpandedPaths() const;
    void OnSelChanged();
    void OnInsertFolder();
    void OnRenameFolder();
    void OnDeleteFolder();
    void OnMoveFolder();
    bool OnDragEvent(QDropEvent* event);
    /// Accepts a drag with `action` over a folder of the tree, highlighted while the drag hovers,
    /// except over `refused` and the folders below it. Returns the folder a drop landed on;
    /// none while the drag only hovers or where it is not taken.
    const varnex::FolderNode* DropFolder(QDropEvent* event, Qt::DropAction action,
                                         const std::string* refused);
    bool OnDropPaths(QDropEvent* event, const QStringList& paths);
    bool OnEndLabelEdit(const varnex::FolderNode* node, const QString& text);
    [[nodiscard]] QString ClashOf(const std::string& path) const;
    void Changed(const std::string& select, bool countsChanged);

    QTreeView* m_tree;
    CFolderTreeModel* m_model;
    bool m_rebuilding = false;
    std::uint64_t m_builtGeneration = UINT64_MAX;  // the document's archive the items show
    /// The folder Insert Folder just made and the undo steps after it: naming it joins that step.
    std::string m_newFolder;
    std::size_t m_newFolderSteps = 0;
};
