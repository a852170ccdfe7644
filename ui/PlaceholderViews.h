#pragma once
// Stand-ins for the folder tree and the file list until those views exist: each pane lists
// what the document's archive holds, rebuilt from the archive on every update.
#include <cstdint>

#include "framework/View.h"

class QListWidget;
class CVarnexDoc;

class CPlaceholderView : public CView {
    Q_OBJECT
  public:
    /// What the pane lists.
    enum class Content { Folders, Files };
    explicit CPlaceholderView(Content content);

    /// Rebuilds the list from the archive.
    void OnUpdate(CView* sender, std::intptr_t hint, void* object) override;
    /// The document as the editor's document, or none.
    [[nodiscard]] CVarnexDoc* GetVarnexDoc() const;
    /// The list control (for tests).
    [[nodiscard]] QListWidget* List() const { return m_list; }

  private:
    Content m_content;
    QListWidget* m_list;
};

/// Left pane: "[Root]" and the archive's folders.
class CFolderPlaceholderView : public CPlaceholderView {
    Q_OBJECT
  public:
    CFolderPlaceholderView() : CPlaceholderView(Content::Folders) {}
};

/// Right pane: the archive's files.
class CFilePlaceholderView : public CPlaceholderView {
    Q_OBJECT
  public:
    CFilePlaceholderView() : CPlaceholderView(Content::Files) {}
};
