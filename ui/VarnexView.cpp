/*
 * Shows the files of the folder selected in the tree, as a table or as icons. Both widgets share
 * one model and one selection, so switching styles keeps the rows, their order and what is
 * selected. A document update leads to Fill, which loads the model again and lets Reselect restore
 * the selection by record pointer. Renaming, deleting and moving change the archive first, then
 * the model's rows, then the document's modified flag. Selection, reset and layout signals are
 * gathered into one StatusChanged, after which StatusText can be asked for the new text.
 */
#include "ui/VarnexView.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <unordered_set>

#include "app/NameText.h"
#include "app/VarnexDoc.h"
#include "archive/ArchiveEdits.h"
#include "archive/NameRules.h"
#include "framework/FrameWnd.h"
#include "framework/Resource.h"
#include "framework/WaitCursor.h"
#include "framework/WinApp.h"
#include "ui/ContextMenu.h"
#include "ui/DeleteQuestion.h"
#include "ui/DragData.h"
#include "ui/FileCellDelegate.h"
#include "ui/FileListModel.h"
#include "ui/LabelEdit.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/MoveDlg.h"
#include "ui/SizeText.h"
#include "ui/SmallDragView.h"
#include "ui/StatusCounts.h"

namespace {

// The starting widths in column order. A column added to the model needs a width here too, since a
// missing entry would be 0.
constexpr int kColumnWidths[CFileListModel::ColumnCount] = {150, 150, 100, 50, 100};

// A click on a selected row renames it only when that row alone was selected (see
// NoteMousePress), so the trigger is switched per press.
constexpr QAbstractItemView::EditTriggers kEditTriggers = QAbstractItemView::EditKeyPressed;

// The file commands of the list's right-click menu.
constexpr ContextCommand kListCommands[] = {
    {ID_VIEW_SELECTED_FILE, "&View"}, {ID_EDIT_OPEN_WITH, "Open &With..."},
    {ID_EDIT_RENAME_FILE, "&Rename"}, {ID_EDIT_DELETE_FILES, "&Delete"},
    {ID_EDIT_MOVE, "&Move..."},       {0, nullptr},
    {ID_EXPORT, "&Export..."},
};

// Where the list's order is kept between runs.
const QString kSortSection = QStringLiteral("Settings.List");
const QString kSortColumnEntry = QStringLiteral("SortColumn");
const QString kSortOrderEntry = QStringLiteral("SortDescending");

// Gives both widgets the same behaviour; the constructor calls it before it joins their
// selections, because setModel gives each view a selection of its own.
void SetUpView(QAbstractItemView* view, QAbstractItemModel* model) {
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(kEditTriggers);
    view->setTextElideMode(Qt::ElideRight);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows are dragged out to other programs (copies) or onto a folder of the tree (a move).
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    // StartSmallDrag hands this default to the drag, so a drag without modifier keys proposes a
    // copy.
    view->setDefaultDropAction(Qt::CopyAction);
}

}  // namespace

// The order matters: the views need the model before their selections can be joined, and
// SetViewStyle, SetUpFilter and SetUpSorting use the shared selection, the stack and the header
// set up before them.
CVarnexView::CVarnexView()
    : m_model(new CFileListModel(this)),
      m_selection(nullptr),
      m_stack(new QStackedWidget(this)),
      m_details(new CSmallDragView<QTreeView>(m_stack)),
      m_icons(new CSmallDragView<QListView>(m_stack)),
      m_filter(new QLineEdit(this)) {
    setObjectName(QStringLiteral("rightPane"));
    m_stack->setObjectName(QStringLiteral("fileStack"));
    m_details->setObjectName(QStringLiteral("fileDetails"));
    m_icons->setObjectName(QStringLiteral("fileIcons"));
    m_details->setAccessibleName(QStringLiteral("Files"));
    m_icons->setAccessibleName(QStringLiteral("Files"));

    SetUpView(m_details, m_model);
    SetUpView(m_icons, m_model);
    // Both views share one selection; the ones setModel made are not needed.
    QItemSelectionModel* own = m_icons->selectionModel();
    m_selection = m_details->selectionModel();
    m_icons->setSelectionModel(m_selection);
    // A view does not delete the selection model it is made to give up, so this one would linger
    // beside the shared one. It had to be fetched before the exchange, since afterwards the view
    // returns the shared one.
    delete own;

    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setUniformRowHeights(true);
    m_details->setAllColumnsShowFocus(true);
    m_details->header()->setSectionsClickable(true);
    m_details->header()->setStretchLastSection(false);
    for (int column = 0; column < CFileListModel::ColumnCount; ++column) {
        m_details->setColumnWidth(column, kColumnWidths[column]);
    }
    m_icons->setUniformItemSizes(true);
    m_icons->setItemDelegate(new CFileCellDelegate(m_icons));

    m_stack->addWidget(m_details);
    m_stack->addWidget(m_icons);
    SetControl(m_stack);
    SetViewStyle(ViewStyle::Details);
    SetUpFilter();
    SetUpSorting();

    // The model asks this handler about an edited name, and the result tells it whether the name
    // was accepted.
    m_model->SetRenameHandler(
        [this](int row, const QString& text) { return OnEndLabelEdit(row, text); });
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_details), static_cast<QAbstractItemView*>(m_icons)}) {
        // Keys arrive at the view itself but mouse presses at its viewport, so eventFilter has to
        // watch both.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (index.isValid()) ViewSelectedFile();
        });
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& at) { OnContextMenu(view, at); });
    }
    // Many selection steps in one event (a rubber band, Select All) give one new text.
    const auto changed = [this] {
        // The first change starts a timer that fires once control is back in the event loop, and
        // later ones find the flag set: 200 signals in one go give one StatusChanged.
        if (m_statusPending) return;
        m_statusPending = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the signal goes out, so that a change made by a receiver starts a new
            // round.
            m_statusPending = false;
            emit StatusChanged();
        });
    };
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, changed);
    // A model reset empties the selection without a selectionChanged, and the status text also
    // depends on the number of rows, so the model's signals are needed as well.
    connect(m_model, &QAbstractItemModel::modelReset, this, changed);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, changed);

    OnCommand(ID_EDIT_SELECT_ALL_FILES, [this] { OnSelectAllFiles(); });
    OnCommand(ID_EDIT_RENAME_FILE, [this] { OnRenameFile(); });
    OnCommand(ID_EDIT_DELETE_FILES, [this] { OnDeleteFiles(); });
    OnCommand(ID_EDIT_MOVE, [this] { OnMoveFiles(); });
    // The conditions for enabling the commands match the tests with which their handlers return
    // early.
    OnUpdateCommand(ID_EDIT_SELECT_ALL_FILES,
                    [this](CCmdUI* ui) { ui->Enable(m_model->rowCount() > 0); });
    OnUpdateCommand(ID_EDIT_RENAME_FILE,
                    [this](CCmdUI* ui) { ui->Enable(GetFocusedFile() != nullptr); });
    OnUpdateCommand(ID_EDIT_DELETE_FILES,
                    [this](CCmdUI* ui) { ui->Enable(m_selection->hasSelection()); });
    OnUpdateCommand(ID_EDIT_MOVE, [this](CCmdUI* ui) {
        ui->Enable(m_selection->hasSelection());
        ui->SetText(QStringLiteral("Move File(s)..."));
    });
    m_model->SetDragHandler([this](std::vector<const varnex::FileEntry*> files) -> QMimeData* {
        CVarnexDoc* doc = GetVarnexDoc();
        return doc != nullptr ? new CArchiveDragData(doc->archive, std::move(files)) : nullptr;
    });
}

// Null when there is no document and also when it is of another type, so callers test the result.
CVarnexDoc* CVarnexView::GetVarnexDoc() const {
    return dynamic_cast<CVarnexDoc*>(GetDocument());
}

// Clearing comes first because Fill compares only folder ids: with the top level shown before and
// after, it would take the new archive for the same folder and look for the old records.
void CVarnexView::OnInitialUpdate() {
    // Another archive: nothing of the rows shown before is kept.
    m_selection->clear();
    Fill();
}

void CVarnexView::OnUpdate(CView*, std::intptr_t, void*) {
    // The tree notes its selection in the document before it tells the views; every update
    // shows the folder selected there.
    Fill();
}

// Loads the selected folder into the model. What was selected is read before the model is filled,
// since the old row numbers mean nothing afterwards.
void CVarnexView::Fill() {
    CWaitCursor wait;
    const CVarnexDoc* doc = GetVarnexDoc();
    const varnex::FolderId folder = doc != nullptr ? doc->SelectedFolderId() : varnex::FolderId{};
    const bool implied = doc != nullptr && doc->SelectedIsImplied();
    // The filter belongs to one folder; a refill of the same folder (an edit, a save) keeps it.
    // A refill of the folder shown (an edit, an undo) keeps the rows that are still there
    // selected; records keep their addresses, so the old pointers find them.
    const bool same = folder == m_folder && implied == m_folderImplied;
    // Clearing the field runs its textChanged handler at once, so the model has no filter left
    // when the new folder is loaded.
    if (!same) m_filter->clear();
    m_folder = folder;
    m_folderImplied = implied;
    // Records are kept rather than row numbers because an edit shifts rows: when row 2 goes, the
    // file of row 5 is found again on row 4.
    const std::vector<const varnex::FileEntry*> selected =
        same ? GetSelectedFiles() : std::vector<const varnex::FileEntry*>();
    const varnex::FileEntry* focused = same ? GetFocusedFile() : nullptr;
    // A level without a record holds no files, nor does a folder removed since it was selected.
    const varnex::FolderEntry* record = doc != nullptr ? doc->SelectedFolder() : nullptr;
    // An empty id without a record is the archive's top level and is shown. A set id without a
    // record is a folder that has gone, and the model is then filled from no archive.
    const bool shown = doc != nullptr && !implied && (record != nullptr || !folder);
    m_model->Fill(shown ? &doc->archive : nullptr, record);
    if (selected.empty() && focused == nullptr) {
        CurrentView()->scrollToTop();
        return;
    }
    Reselect(selected, focused);
}

// Finds the wanted files in one pass over the rows, with a set for the lookup. Files that are gone
// or filtered out are simply not met and drop out of the selection.
void CVarnexView::Reselect(const std::vector<const varnex::FileEntry*>& files,
                           const varnex::FileEntry* focused) {
    const std::unordered_set<const varnex::FileEntry*> wanted(files.begin(), files.end());
    const int lastColumn = m_model->columnCount() - 1;
    QItemSelection selection;
    int focusedRow = -1;
    for (int row = 0, rows = m_model->rowCount(); row < rows; ++row) {
        const varnex::FileEntry* file = m_model->FileAt(row);
        if (file == focused) focusedRow = row;
        if (wanted.count(file) == 0) continue;
        // Neighbouring rows join one range, so 20,000 selected rows stay a few ranges.
        if (!selection.isEmpty() && selection.last().bottom() == row - 1) {
            // Rows come in ascending order, so only the last range can grow: rows 3, 4, 5 and 9
            // end up as the ranges 3 to 5 and 9.
            selection.last() =
                QItemSelectionRange(selection.last().topLeft(), m_model->index(row, lastColumn));
        } else {
            selection.select(m_model->index(row, 0), m_model->index(row, lastColumn));
        }
    }
    // One call replaces the whole selection. The current row is set after it with NoUpdate, which
    // moves the focus and leaves these ranges alone.
    m_selection->select(selection, QItemSelectionModel::ClearAndSelect);
    if (focusedRow < 0) {
        CurrentView()->scrollToTop();
        return;
    }
    const QModelIndex current = m_model->index(focusedRow, 0);
    m_selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    CurrentView()->scrollTo(current);
}

// The widget of the present style; all styles but Details share the icon view.
QAbstractItemView* CVarnexView::CurrentView() const {
    return m_style == ViewStyle::Details ? static_cast<QAbstractItemView*>(m_details)
                                         : static_cast<QAbstractItemView*>(m_icons);
}

QWidget* CVarnexView::FocusTarget() const {
    return CurrentView();
}

// Switches the widget or its arrangement while the shared selection stays. The focus is checked
// before m_style changes, because CurrentView would otherwise already name the new widget.
void CVarnexView::SetViewStyle(ViewStyle style) {
    const bool hadFocus = m_stack->hasFocus() || (CurrentView() && CurrentView()->hasFocus());
    m_style = style;
    if (style != ViewStyle::Details) {
        // Large icons sit in a grid with their names wrapped below them; the other two
        // styles run their rows across or down the pane and wrap at its edge.
        const bool large = style == ViewStyle::LargeIcons;
        m_icons->setViewMode(large ? QListView::IconMode : QListView::ListMode);
        // List fills a column downwards before it starts the next one; the two icon styles fill a
        // row first.
        m_icons->setFlow(style == ViewStyle::List ? QListView::TopToBottom
                                                  : QListView::LeftToRight);
        m_icons->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
        // An empty QSize turns the grid off, so that the cells take their size from the items.
        m_icons->setGridSize(large ? QSize(96, 64) : QSize());
        m_icons->setWordWrap(large);
        // List mode does not wrap by itself, so it is asked for here; Adjust below wraps the items
        // anew when the pane changes size.
        m_icons->setWrapping(true);
        m_icons->setMovement(QListView::Static);
        m_icons->setResizeMode(QListView::Adjust);
        m_icons->doItemsLayout();  // the cell size depends on the style
    }
    QAbstractItemView* view = CurrentView();
    m_stack->setCurrentWidget(view);
    m_stack->setFocusProxy(view);  // the focus goes to the page that is shown
    // The focus moves only after the page is shown, and only if the list had it, so changing the
    // style from elsewhere does not steal it.
    if (hadFocus) view->setFocus(Qt::OtherFocusReason);
    // Each widget scrolls on its own, so the one now shown may stand far from the current row.
    if (m_selection->currentIndex().isValid()) view->scrollTo(m_selection->currentIndex());
}

// The file of the current row, but only while that row is selected. After a Ctrl-click that
// deselects it the row is still current, yet the result is null and renaming is off.
const varnex::FileEntry* CVarnexView::GetFocusedFile() const {
    const QModelIndex current = m_selection->currentIndex();
    // Any cell counts: the icon views select only the name column.
    if (!current.isValid() || !m_selection->rowIntersectsSelection(current.row(), QModelIndex())) {
        return nullptr;
    }
    return m_model->FileAt(current.row());
}

// The selected row numbers, ascending and each once. DropRows relies on the order to find the
// first row, and NoteMousePress on the count.
std::vector<int> CVarnexView::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : m_selection->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    }
    // Ranges may come in any order and overlap (a row selected twice by Ctrl-clicks).
    std::sort(rows.begin(), rows.end());
    // unique removes only neighbouring duplicates, so the sort must come first: ranges 7 to 8, 2
    // to 3 and 3 give 7, 8, 2, 3, 3 and finally 2, 3, 7, 8.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::vector<const varnex::FileEntry*> CVarnexView::GetSelectedFiles() const {
    std::vector<const varnex::FileEntry*> files;
    for (const int row : SelectedRows()) files.push_back(m_model->FileAt(row));
    return files;
}

std::vector<const varnex::FileEntry*> CVarnexView::GetAllFiles() const {
    return m_model->Files();
}

void CVarnexView::OnSelectAllFiles() {
    const int rows = m_model->rowCount();
    if (rows == 0) return;
    // One range; the current row (the focus) stays where it is.
    const QItemSelection all(m_model->index(0, 0),
                             m_model->index(rows - 1, CFileListModel::ColumnCount - 1));
    m_selection->select(all, QItemSelectionModel::Select);
}

// Opens the name's editor on the focused row. The current cell may be in another column, so only
// its row is used; the edited text comes back through the model to OnEndLabelEdit.
void CVarnexView::OnRenameFile() {
    if (GetFocusedFile() == nullptr) return;
    QAbstractItemView* view = CurrentView();
    view->setFocus(Qt::OtherFocusReason);
    view->edit(m_model->index(m_selection->currentIndex().row(), CFileListModel::NameColumn));
}

// Checks an edited name and renames the file. The checks run from the text itself to its clashes
// in the folder, and the first that fails gives the reason shown. Finding the file itself under
// the new name is no clash. True is returned only after the archive has taken the name; an empty
// or unchanged name ends the edit without a message.
bool CVarnexView::OnEndLabelEdit(int row, const QString& text) {
    auto* file = const_cast<varnex::FileEntry*>(m_model->FileAt(row));
    CVarnexDoc* doc = GetVarnexDoc();
    if (file == nullptr || doc == nullptr || text.isEmpty()) return false;
    std::string name;
    QString refusal;
    if (!NameBytes(text, &name)) {
        refusal = QStringLiteral("the name has no Windows-1252 form");
    } else if (name == file->Name()) {
        return false;  // unchanged
    } else if (const char* reason = varnex::CheckNewName(name)) {
        refusal = QString::fromUtf8(reason);
    } else if (const varnex::FileEntry* other = doc->archive.FindFile(name.c_str(), file->Folder());
               other != nullptr && other != file) {
        refusal = QStringLiteral("the folder holds the file \"%1\"").arg(NameText(other->Name()));
    } else if (const char* clash =
                   varnex::CheckFileFolderClash(doc->archive, file->Folder(), name)) {
        refusal = QString::fromUtf8(clash);
    }
    if (!refusal.isEmpty()) {
        // All three texts go into one arg call: names may contain "%1" or "%3", and chained calls
        // would take these for markers.
        RefuseLabelLater(this, QStringLiteral("ERROR: Cannot rename \"%1\" to \"%2\": %3.")
                                   .arg(NameText(file->Name()), text, refusal));
        return false;
    }
    // The archive goes first, so when it refuses, neither the row nor the modified flag has been
    // touched.
    if (!doc->archive.RenameFile(file, name.c_str())) return false;
    m_model->Renamed(row);
    doc->SetModifiedFlag(true);
    return true;
}

void CVarnexView::OnDeleteFiles() {
    CVarnexDoc* doc = GetVarnexDoc();
    const std::vector<int> rows = SelectedRows();
    // The question comes last in the condition, so it is asked only when there is something to
    // delete.
    if (doc == nullptr || rows.empty() || !ConfirmDeleteFiles(GetSelectedFiles())) return;
    CWaitCursor wait;
    // The records are gathered while the row numbers still match the model, before anything is
    // removed.
    std::vector<varnex::FileEntry*> files;
    files.reserve(rows.size());
    for (const int row : rows) {
        files.push_back(const_cast<varnex::FileEntry*>(m_model->FileAt(row)));
    }
    varnex::RemoveFiles(doc->archive, files);
    // The model has not changed since the rows were read, so the same numbers name the rows to
    // drop.
    DropRows(rows);
    doc->SetModifiedFlag(true);
    if (CFrameWnd* frame = GetParentFrame()) frame->PostCommand(ID_UPDATE_STATUS);
}

// Takes rows out of the list without loading it again. They must be ascending, as SelectedRows
// gives them, because the first one decides where the focus goes.
void CVarnexView::DropRows(const std::vector<int>& rows) {
    if (rows.empty()) return;
    const int first = rows.front();
    m_model->RemoveRows(rows);
    // The focus stays where the first dropped row was.
    if (m_model->rowCount() > 0) {
        // With 10 rows, dropping 2 and 5 puts the focus on row 2; dropping 8 and 9 leaves 8 rows,
        // and min(8, 7) puts it on the new last row. NoUpdate means that row is current but not
        // selected.
        const int row = std::min(first, m_model->rowCount() - 1);
        m_selection->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    }
}

// Asks for the target, with the dialog starting at the folder selected in the tree, and leaves the
// move to MoveFilesTo.
void CVarnexView::OnMoveFiles() {
    CVarnexDoc* doc = GetVarnexDoc();
    const std::vector<const varnex::FileEntry*> files = GetSelectedFiles();
    if (doc == nullptr || files.empty()) return;
    CMoveDlg dlg(doc->archive, MovedFilesText(files), this);
    if (const auto* frame = dynamic_cast<const CMainFrame*>(GetParentFrame())) {
        if (const CLeftView* tree = frame->GetLeftPane()) dlg.SelectFolder(tree->GetSelectedPath());
    }
    if (dlg.DoModal() != IDOK) return;
    MoveFilesTo(files, dlg.TargetPath());
}

// Moves the files to the folder path `target`, where an empty path is the top level. True also
// covers the case that all files were there already; false means no document, no files or a
// refused move.
bool CVarnexView::MoveFilesTo(const std::vector<const varnex::FileEntry*>& files,
                              const std::string& target) {
    CVarnexDoc* doc = GetVarnexDoc();
    if (doc == nullptr || files.empty()) return false;
    CWaitCursor wait;
    // This has to be asked before the move, since the move creates the missing record and the
    // lookup would then succeed.
    const bool implied = !target.empty() && doc->archive.FindFolder(target.c_str()) == nullptr;
    std::vector<varnex::FileEntry*> moving;
    std::vector<const varnex::FolderEntry*> before;
    moving.reserve(files.size());
    before.reserve(files.size());
    for (const varnex::FileEntry* file : files) {
        moving.push_back(const_cast<varnex::FileEntry*>(file));
        // Same index as in `files`, so the old and new folder of each file can be compared after
        // the move.
        before.push_back(file->Folder());
    }
    if (!varnex::MoveFiles(doc->archive, moving, target)) {
        RefuseMove(MovedFilesText(files), target, doc->archive.LastError());
        return false;
    }
    // Files that were in the target already stay, and all of them may have been.
    std::unordered_set<const varnex::FileEntry*> moved(files.begin(), files.end());
    // Only files that are listed here and now belong to another folder lose their row.
    std::vector<int> rows;
    for (int row = 0, count = m_model->rowCount(); row < count; ++row) {
        const varnex::FileEntry* file = m_model->FileAt(row);
        if (moved.count(file) && doc->archive.IdOf(file->Folder()) != m_folder) rows.push_back(row);
    }
    bool changed = !rows.empty();
    // Files without a row here, such as those the filter hides, leave `rows` empty although they
    // moved, so their folders are compared too. If none differs, the document is not marked as
    // modified.
    for (size_t i = 0; i < files.size() && !changed; ++i) changed = files[i]->Folder() != before[i];
    if (!changed) return true;
    DropRows(rows);
    doc->SetModifiedFlag(true);
    // A level without a record got one: the tree's item must know it.
    if (implied) doc->UpdateAllViews(this);
    if (CFrameWnd* frame = GetParentFrame()) frame->PostCommand(ID_UPDATE_STATUS);
    return true;
}

// Goes through the frame's command, so a double click, Enter and the context menu all take the
// same path.
void CVarnexView::ViewSelectedFile() {
    if (CFrameWnd* frame = GetParentFrame()) frame->SendCommand(ID_VIEW_SELECTED_FILE);
}

void CVarnexView::SetUpFilter() {
    m_filter->setObjectName(QStringLiteral("fileFilter"));
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter names"));
    m_filter->setClearButtonEnabled(true);
    m_filter->installEventFilter(this);
    // The field goes above the stack; the cast relies on this view's layout being a vertical box.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_filter);
    // textChanged comes for typed text as well as for setText and clear, so Fill, ShowFile and
    // SetFilterText only change the field and the model follows.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->SetFilter(text);
        if (m_selection->currentIndex().isValid()) {
            CurrentView()->scrollTo(m_selection->currentIndex());
        } else {
            CurrentView()->scrollToTop();
        }
    });
    auto* focus = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    // The shortcut works wherever in the window the focus is, and selecting the old text lets
    // typing replace it.
    focus->setContext(Qt::WindowShortcut);
    connect(focus, &QShortcut::activated, this, [this] {
        m_filter->setFocus(Qt::ShortcutFocusReason);
        m_filter->selectAll();
    });
}

// Restores the stored order and then keeps it up to date. Without an application object the list
// starts by name, ascending.
void CVarnexView::SetUpSorting() {
    int column = CFileListModel::NameColumn;
    bool descending = false;
    if (const CWinApp* app = AfxGetApp()) {
        column = app->GetProfileInt(kSortSection, kSortColumnEntry, column);
        descending = app->GetProfileInt(kSortSection, kSortOrderEntry, 0) != 0;
    }
    // The stored number may be anything, so one outside the columns, such as -1, falls back to the
    // name.
    if (column < 0 || column >= CFileListModel::ColumnCount) column = CFileListModel::NameColumn;
    QHeaderView* header = m_details->header();
    header->setSortIndicatorShown(true);
    // This comes before sorting is enabled because enabling it sorts at once by the indicator's
    // column and order.
    header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // From now on a click on a header sorts the model (all styles show it) by that column.
    m_details->setSortingEnabled(true);
    // Connected last, so that restoring the order does not write it back.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [](int section, Qt::SortOrder order) {
        if (CWinApp* app = AfxGetApp()) {
            app->WriteProfileInt(kSortSection, kSortColumnEntry, section);
            app->WriteProfileInt(kSortSection, kSortOrderEntry,
                                 order == Qt::DescendingOrder ? 1 : 0);
        }
    });
}

// Goes through the header's indicator, so a changed order is stored just as after a click.
void CVarnexView::SortBy(int column, Qt::SortOrder order) {
    m_details->sortByColumn(column, order);
}

void CVarnexView::SetFilterText(const QString& text) {
    m_filter->setText(text);
}

// A selection takes precedence over the filter; with neither the text is empty. Three of 120 rows
// with 1536 bytes in all give "3 of 120 Files selected, 1.5 KB" in English.
QString CVarnexView::StatusText() const {
    const std::vector<int> rows = SelectedRows();
    if (!rows.empty()) {
        // Summed in 64 bits, as the sizes of several files can pass 4 GiB together.
        std::uint64_t bytes = 0;
        for (const int row : rows) bytes += m_model->FileAt(row)->OriginalSize();
        return QStringLiteral("%1 of %2 selected, %3")
            .arg(CountText(rows.size()), FormatFiles(m_model->rowCount()), SizeText(bytes));
    }
    if (!m_model->Filter().isEmpty()) {
        // The model's rows are those the filter left, so the whole comes from FolderFileCount: "5
        // of 120 Files shown".
        return QStringLiteral("%1 of %2 shown")
            .arg(CountText(m_model->rowCount()), FormatFiles(m_model->FolderFileCount()));
    }
    return {};
}

void CVarnexView::SelectAllFiles() {
    OnSelectAllFiles();
}

// Selects the file and centres it. Only the folder now shown is searched, so the tree must have
// selected the file's folder before; otherwise the result is false.
bool CVarnexView::ShowFile(const varnex::FileEntry* file) {
    int row = m_model->RowOf(file);
    if (row < 0 && !m_model->Filter().isEmpty()) {
        // The filter is given up only when it may be what hides the file. The model has dropped it
        // by the time clear returns, so the second search sees all rows.
        m_filter->clear();
        row = m_model->RowOf(file);
    }
    if (row < 0) return false;
    const QModelIndex index = m_model->index(row, 0);
    m_selection->setCurrentIndex(index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    CurrentView()->scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

// The position comes in the viewport's coordinates, not the view's, so the viewport turns it into
// a screen position.
void CVarnexView::OnContextMenu(QAbstractItemView* view, const QPoint& at) {
    // The menu's commands go to the active pane: this one, as a click on it makes it.
    if (CFrameWnd* frame = GetParentFrame()) {
        frame->SetActiveView(this);
        ShowContextMenu(frame, view, kListCommands, view->viewport()->mapToGlobal(at));
    }
}

// Must run before the view handles the press, since it needs the selection as it was. With rows 2
// and 5 selected, a click on 5 finds two rows and cannot start a rename; the view then selects 5
// alone, and the next click on it can.
void CVarnexView::NoteMousePress(QAbstractItemView* view, const QPoint& at) {
    // File managers rename on a slow second click only when the clicked row was the one
    // selected; a click into a multi-selection just selects that row.
    const QModelIndex pressed = view->indexAt(at);
    const std::vector<int> rows = SelectedRows();
    const bool alone = pressed.isValid() && rows.size() == 1 && rows.front() == pressed.row();
    view->setEditTriggers(alone ? kEditTriggers | QAbstractItemView::SelectedClicked
                                : kEditTriggers);
}

// Handles the keys that lead out of the filter field and returns true for those it used. Escape
// works in two steps: the first clears the text, the next one goes to the list.
bool CVarnexView::FilterKey(QKeyEvent* key) {
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        if (m_filter->text().isEmpty()) {
            CurrentView()->setFocus(Qt::OtherFocusReason);
        } else {
            m_filter->clear();
        }
        return true;
    }
    // Down, Enter and Return go on to the rows the filter left.
    if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
         key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QAbstractItemView* view = CurrentView();
        view->setFocus(Qt::OtherFocusReason);
        // Without a current row the first one is selected, so the arrow keys have a place to
        // start; an existing one is kept.
        if (!m_selection->currentIndex().isValid() && m_model->rowCount() > 0) {
            m_selection->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
        }
        return true;
    }
    return false;
}

// Sees the events of the filter field, both views and their viewports before they do. True keeps
// an event from its widget.
bool CVarnexView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        if (FilterKey(static_cast<QKeyEvent*>(event))) return true;
        // Returning here keeps keys typed in the field from reaching the Enter test further down.
        return CView::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_details),
                                        static_cast<QAbstractItemView*>(m_icons)}) {
            if (watched == view->viewport()) {
                // The press is only noted, not used up, so the view still selects the row itself.
                NoteMousePress(view, static_cast<QMouseEvent*>(event)->position().toPoint());
            }
        }
    }
    // Enter views the file, but not the Enter that ends a name's editor and reaches the view
    // because the editor passes it on.
    if (event->type() == QEvent::KeyPress && QApplication::focusWidget() == watched) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, which is masked out so that it counts as
        // plain; with Ctrl, Shift or Alt the key goes on to the view. The same happens when no
        // file is focused.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            GetFocusedFile() != nullptr) {
            ViewSelectedFile();
            return true;
        }
    }
    return CView::eventFilter(watched, event);
}
