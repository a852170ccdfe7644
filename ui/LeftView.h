#pragma once
// The left pane: the archive's folders as a tree below "[Root]". Selecting an item makes its
// folder the document's selected folder and the file list shows its files.
#include <cstdint>
#include <string>

#include "framework/View.h"

class QStandardItemModel;
class QTreeView;
class CVarnexDoc;

namespace varnex {
struct FolderEntry;
}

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
    /// The selected item's folder: none for "[Root]", a record, or IMPLICIT_FOLDER.
    [[nodiscard]] varnex::FolderEntry* GetSelectedFolder() const;
    /// The tree control (the one to focus).
    [[nodiscard]] QWidget* FocusTarget() const;
    /// The tree control.
    [[nodiscard]] QTreeView* Tree() const { return m_tree; }

  private:
    [[nodiscard]] CVarnexDoc* GetVarnexDoc() const;

    QTreeView* m_tree;
    QStandardItemModel* m_model;
};
