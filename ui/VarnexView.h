#pragma once
// The right pane: the files of the folder selected in the tree, in one of four styles. One model
// and one selection model are shown by a details view and an icon/list view in a stack, so a
// change of style keeps rows, selection and focus.
#include <QItemSelectionModel>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/RecordId.h"
#include "framework/View.h"

class QAbstractItemView;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTreeView;
class CFileListModel;
class CVarnexDoc;

namespace varnex {
class FileEntry;
class FolderEntry;
}  // namespace varnex

class CVarnexView : public CView {
    Q_OBJECT
  public:
    /// The display styles of the list.
    enum class ViewStyle { LargeIcons, SmallIcons, List, Details };

    CVarnexView();

    /// Lists the root's files.
    void OnInitialUpdate() override;
    /// Lists the folder the tree names (as hint when the tree sends), else the selected folder.
    void OnUpdate(CView* sender, std::intptr_t hint, void* object) override;

    /// Shows the rows in `style`; selection and focus stay.
    void SetViewStyle(ViewStyle style);
    /// The style the rows are shown in.
    [[nodiscard]] ViewStyle GetViewStyle() const { return m_style; }

    /// Orders the rows by `column` of the model in `order` and shows it in the header.
    void SortBy(int column, Qt::SortOrder order);
    /// Shows only the files whose names `text` chooses; empty shows all.
    void SetFilterText(const QString& text);
    /// What the status bar says about the rows: how many are selected (with their size) or
    /// shown by the filter; empty when neither says anything.
    [[nodiscard]] QString StatusText() const;
    /// Selects every row.
    void SelectAllFiles();
    /// Shows `file` (clearing a filter that hides it), makes it the only selected row and
    /// scrolls to it; false when the list does not hold it.
    bool ShowFile(const varnex::FileEntry* file);
    /// Moves `files` into the folder at `target` (empty: the root) as one step and drops
    /// their rows; a refusal is shown and nothing moves. False when refused.
    bool MoveFilesTo(const std::vector<const varnex::FileEntry*>& files, const std::string& target);

    /// The file of the row that is focused and selected, or none.
    [[nodiscard]] const varnex::FileEntry* GetFocusedFile() const;
    /// The files of the selected rows, in row order.
    [[nodiscard]] std::vector<const varnex::FileEntry*> GetSelectedFiles() const;
    /// The files of all rows, in row order.
    [[nodiscard]] std::vector<const varnex::FileEntry*> GetAllFiles() const;
    /// The widget that shows the rows now (the one to focus).
    [[nodiscard]] QWidget* FocusTarget() const;

    /// The rows.
    [[nodiscard]] CFileListModel* Model() const { return m_model; }
    /// The selection shared by both views.
    [[nodiscard]] QItemSelectionModel* Selection() const { return m_selection; }
    /// The details view.
    [[nodiscard]] QTreeView* DetailsView() const { return m_details; }
    /// The icon and list view.
    [[nodiscard]] QListView* IconView() const { return m_icons; }
    /// The filter field above the rows.
    [[nodiscard]] QLineEdit* FilterField() const { return m_filter; }

  signals:
    /// The rows shown or their selection changed: StatusText() may say something new.
    void StatusChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    [[nodiscard]] CVarnexDoc* GetVarnexDoc() const;
    [[nodiscard]] QAbstractItemView* CurrentView() const;
    [[nodiscard]] std::vector<int> SelectedRows() const;
    void Fill();
    void Reselect(const std::vector<const varnex::FileEntry*>& files,
                  const varnex::FileEntry* focused);
    void OnSelectAllFiles();
    void OnRenameFile();
    void OnDeleteFiles();
    void OnMoveFiles();
    void DropRows(const std::vector<int>& rows);
    bool OnEndLabelEdit(int row, const QString& text);
    void ViewSelectedFile();
    void SetUpFilter();
    void SetUpSorting();
    void OnContextMenu(QAbstractItemView* view, const QPoint& at);
    bool FilterKey(QKeyEvent* key);
    void NoteMousePress(QAbstractItemView* view, const QPoint& at);

    CFileListModel* m_model;
    QItemSelectionModel* m_selection;
    QStackedWidget* m_stack;
    QTreeView* m_details;
    QListView* m_icons;
    QLineEdit* m_filter;
    bool m_statusPending = false;  // a StatusChanged is on its way
    ViewStyle m_style = ViewStyle::Details;
    varnex::FolderId m_folder;     // what the rows show: the empty id is the root,
    bool m_folderImplied = false;  // or a level without a record
};
