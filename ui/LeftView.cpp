/*
 * Runs the folder pane: the tree's selection sets the document's current folder, and commands,
 * label edits and drops become edits of the archive. A successful edit leads to Rebuild, which
 * brings the model in line, opens the earlier open folders by path and selects a path again;
 * OnSelChanged passes that selection on to the document and the other views. Nodes may not outlive
 * an edit, so what is needed afterwards is kept as path strings. Work that cannot run inside a
 * label editor's commit or a drag is queued to the event loop.
 */
#include "ui/LeftView.h"

#include <QApplication>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTreeView>

#include "app/NameText.h"
#include "app/VarnexDoc.h"
#include "archive/ArchiveEdits.h"
#include "archive/EditHistory.h"
#include "archive/FolderTree.h"
#include "archive/NameRules.h"
#include "framework/FrameWnd.h"
#include "framework/Resource.h"
#include "framework/WaitCursor.h"
#include "ui/ContextMenu.h"
#include "ui/DeleteQuestion.h"
#include "ui/DragData.h"
#include "ui/FolderTreeModel.h"
#include "ui/LabelEdit.h"
#include "ui/MainFrame.h"
#include "ui/MoveDlg.h"
#include "ui/SmallDragView.h"
#include "ui/VarnexView.h"

namespace {

// Calls `level` for each '\'-separated level of a non-empty `path`.
template <typename Fn>
void ForEachLevel(std::string_view path, Fn level) {
    // "a\b" gives "a" and then "b". An empty path would still give one empty level, so callers
    // test for it first.
    for (size_t start = 0;;) {
        const size_t end = path.find('\\', start);
        level(path.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

// The folder commands of the tree's right-click menu.
constexpr ContextCommand kTreeCommands[] = {
    {ID_EDIT_INSERT_FOLDER, "&Insert Folder"},
    {ID_EDIT_RENAME_FOLDER, "&Rename"},
    {ID_EDIT_DELETE_FOLDER, "&Delete"},
    {ID_EDIT_MOVE, "&Move..."},
    {0, nullptr},
    {ID_EXPORT, "&Export..."},
};

std::string ChildPath(const std::string& parent, std::string_view name) {
    // An empty parent is the root, whose children carry no leading separator: "" and "a" give "a",
    // while "a" and "b" give "a\b".
    return parent.empty() ? std::string(name) : parent + '\\' + std::string(name);
}

}  // namespace

CLeftView::CLeftView()
    : m_tree(new CSmallDragView<QTreeView>(this)), m_model(new CFolderTreeModel(this)) {
    setObjectName(QStringLiteral("leftPane"));
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setAccessibleName(QStringLiteral("Folders"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);  // "[Root]" has no line or button of its own
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // A folder is dragged out to other programs (a copy) or onto another folder (a move);
    // drops are taken by the event filter, which accepts only this window's own entries.
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->viewport()->setAcceptDrops(true);
    m_tree->setDefaultDropAction(Qt::CopyAction);
    m_tree->setModel(m_model);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both are watched because key presses go to the tree itself, while drag and drop events go to
    // its viewport.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    SetControl(m_tree);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (CFrameWnd* frame = GetParentFrame()) {
            frame->SetActiveView(this);
            ShowContextMenu(frame, m_tree, kTreeCommands, m_tree->viewport()->mapToGlobal(at));
        }
    });
    // This has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would be to the wrong object.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { OnSelChanged(); });
    m_model->SetRenameHandler([this](const varnex::FolderNode* node, const QString& text) {
        return OnEndLabelEdit(node, text);
    });

    OnCommand(ID_EDIT_INSERT_FOLDER, [this] { OnInsertFolder(); });
    OnCommand(ID_EDIT_RENAME_FOLDER, [this] { OnRenameFolder(); });
    OnCommand(ID_EDIT_DELETE_FOLDER, [this] { OnDeleteFolder(); });
    OnCommand(ID_EDIT_MOVE, [this] { OnMoveFolder(); });
    OnUpdateCommand(ID_EDIT_MOVE, [this](CCmdUI* ui) {
        ui->Enable(HasParentFolder());
        ui->SetText(QStringLiteral("Move Folder..."));
    });
    m_model->SetDragHandler([this](const varnex::FolderNode* node) -> QMimeData* {
        CVarnexDoc* doc = GetVarnexDoc();
        return doc != nullptr ? new CArchiveDragData(doc->archive, node->Path()) : nullptr;
    });
    OnUpdateCommandRange(ID_EDIT_RENAME_FOLDER, ID_EDIT_DELETE_FOLDER, [this](CCmdUI* ui) {
        const varnex::FolderNode* node = SelectedNode();
        ui->Enable(node != nullptr && !node->IsRoot());
    });
}

CVarnexDoc* CLeftView::GetVarnexDoc() const {
    return dynamic_cast<CVarnexDoc*>(GetDocument());
}

void CLeftView::OnInitialUpdate() {
    m_builtGeneration = UINT64_MAX;  // another archive: every item is made anew
    Rebuild(std::string());
}

void CLeftView::OnUpdate(CView*, std::intptr_t, void*) {
    // The argument is a copied string, made before Rebuild changes the tree that the selected node
    // belongs to.
    Rebuild(GetSelectedPath());
}

const varnex::FolderNode* CLeftView::SelectedNode() const {
    return m_model->NodeAt(m_tree->selectionModel()->currentIndex());
}

std::string CLeftView::GetSelectedPath() const {
    const varnex::FolderNode* node = SelectedNode();
    // No selection gives the same empty path as "[Root]", so callers that must tell them apart use
    // SelectedNode.
    return node != nullptr ? node->Path() : std::string();
}

QWidget* CLeftView::FocusTarget() const {
    return m_tree;
}

std::vector<std::string> CLeftView::ExpandedPaths() const {
    std::vector<std::string> paths;
    std::vector<QModelIndex> pending{m_model->index(0, 0)};
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        // Nothing below a closed item is visited, so a folder that is open inside a closed one is
        // not reported.
        if (!m_tree->isExpanded(index)) continue;
        paths.push_back(m_model->NodeAt(index)->Path());
        for (int row = 0, rows = m_model->rowCount(index); row < rows; ++row) {
            pending.push_back(m_model->index(row, 0, index));
        }
    }
    return paths;
}

void CLeftView::Rebuild(const std::string& select, const PathMove& moved) {
    CWaitCursor wait;
    // Taken before the model is touched: a reset closes all items, and the paths are what lets
    // them be opened again.
    std::vector<std::string> expanded = ExpandedPaths();
    if (!moved.from.empty()) {
        for (std::string& path : expanded) {
            // Open folders of a moved branch are looked for at their new place. With a move from
            // "a\b" to "c\b", "a\b\d" becomes "c\b" + "\d", which is "c\b\d".
            if (varnex::IsFolderOrBelow(path, moved.from)) {
                path = moved.to + path.substr(moved.from.size());
            }
        }
    }
    const CVarnexDoc* doc = GetVarnexDoc();
    // While this is set, OnSelChanged ignores the changes of the current item that removed or
    // reset rows cause. It is cleared before SelectFolderPath, whose selection must reach the
    // document.
    m_rebuilding = true;
    m_tree->setUpdatesEnabled(false);
    // An edit touches only the items of the levels it changed; another archive remakes them all.
    if (doc != nullptr && doc->ArchiveGeneration() == m_builtGeneration) {
        m_model->Update(doc->archive);
    } else {
        m_model->Rebuild(doc != nullptr ? &doc->archive : nullptr);
        // Records which archive the items were made for. Without a document the marker value
        // stays, so the next document's items are remade in full.
        m_builtGeneration = doc != nullptr ? doc->ArchiveGeneration() : UINT64_MAX;
    }
    for (const std::string& path : expanded) {
        // A folder that is gone is not found and is passed over.
        if (const varnex::FolderNode* node = m_model->Tree().Find(path)) {
            m_tree->expand(m_model->IndexOf(node));
        }
    }
    m_tree->setUpdatesEnabled(true);
    m_rebuilding = false;
    SelectFolderPath(select);
}

void CLeftView::SelectFolderPath(std::string_view path) {
    const varnex::FolderNode* node = &m_model->Tree().Root();
    m_tree->expand(m_model->IndexOf(node));
    if (!path.empty()) {
        bool lost = false;  // the rest of the path is gone below the deepest surviving level
        ForEachLevel(path, [&](std::string_view level) {
            // Once a level is missing, deeper ones must not be tried on the last node found: for
            // "a\b\c" with b gone, a folder "a\c" would be selected by mistake. The selection ends
            // on "a" instead.
            const varnex::FolderNode* child = lost ? nullptr : node->Child(level);
            if (child == nullptr) {
                lost = true;
                return;
            }
            node = child;
            m_tree->expand(m_model->IndexOf(node));
        });
    }
    const QModelIndex index = m_model->IndexOf(node);
    // Compared before the selection is set, because Qt signals currentChanged only for a different
    // item. When the index is the same, OnSelChanged is called by hand so that the document and
    // the other views are still brought up to date.
    const bool same = m_tree->selectionModel()->currentIndex() == index;
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_tree->scrollTo(index, QAbstractItemView::PositionAtTop);
    if (same) OnSelChanged();
}

bool CLeftView::HasParentFolder() const {
    const varnex::FolderNode* node = SelectedNode();
    return node != nullptr && !node->IsRoot();
}

bool CLeftView::SelectParentFolder() {
    if (!HasParentFolder()) return false;
    const QModelIndex parent = m_model->IndexOf(SelectedNode()->Parent());
    m_tree->selectionModel()->setCurrentIndex(parent, QItemSelectionModel::ClearAndSelect);
    m_tree->scrollTo(parent);
    return true;
}

bool CLeftView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop)) {
        // The enter and move events derive from QDropEvent, so one cast serves all three types.
        return OnDragEvent(static_cast<QDropEvent*>(event));
    }
    if (watched == m_tree->viewport() && event->type() == QEvent::DragLeave) {
        // A drag that leaves without dropping would otherwise keep its last folder marked.
        m_model->SetDropTarget(nullptr);
    }
    // Enter opens the selected folder as a file manager does: its files take the focus. Not
    // the Enter that ends a label's editor, which the editor passes on to the tree.
    if (watched == m_tree && event->type() == QEvent::KeyPress &&
        QApplication::focusWidget() == m_tree) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The Enter key of the number pad carries KeypadModifier, so that one is masked out before
        // asking for no modifiers.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (CFrameWnd* frame = GetParentFrame()) frame->SendCommand(ID_NEXT_PANE);
            return true;
        }
    }
    return CView::eventFilter(watched, event);
}

void CLeftView::OnSelChanged() {
    const varnex::FolderNode* node = SelectedNode();
    CVarnexDoc* doc = GetVarnexDoc();
    if (m_rebuilding || node == nullptr || doc == nullptr) return;
    CWaitCursor wait;
    // The document is given the folder before the views are told, so that they find the new one
    // when they update.
    doc->SelectFolder(node->Entry(), node->IsImplied());
    doc->UpdateAllViews(this, CVarnexDoc::HINT_FOLDER_SELECTED);
}

void CLeftView::Changed(const std::string& select, bool countsChanged) {
    if (CVarnexDoc* doc = GetVarnexDoc()) doc->SetModifiedFlag(true);
    // Callers must not use nodes they got before this call, since the tree may have dropped them.
    Rebuild(select);
    if (!countsChanged) return;
    if (CFrameWnd* frame = GetParentFrame()) frame->PostCommand(ID_UPDATE_STATUS);
}

void CLeftView::OnInsertFolder() {
    CVarnexDoc* doc = GetVarnexDoc();
    const varnex::FolderNode* parent = SelectedNode();
    if (doc == nullptr) return;
    if (parent == nullptr) parent = &m_model->Tree().Root();
    // The first name that neither a folder nor a file of the parent holds.
    const std::string parentPath = parent->Path();
    std::string path;
    // The names tried are "New Folder", "New Folder (2)", "New Folder (3)" and so on. The loop
    // ends because an archive holds only so many names.
    for (int n = 1;; ++n) {
        const std::string name =
            n == 1 ? std::string("New Folder") : "New Folder (" + std::to_string(n) + ")";
        path = ChildPath(parentPath, name);
        // Both tests are needed: the tree knows only folders, while a file of that name shows up
        // in the clash check alone.
        if (parent->Child(name) == nullptr &&
            varnex::CheckFolderFileClash(doc->archive, path) == nullptr) {
            break;
        }
    }
    if (const char* reason = varnex::CheckNewFolderPath(path, &doc->archive)) {
        RefuseLabelLater(
            this, QStringLiteral("ERROR: Cannot insert a folder into %1: %2.")
                      .arg(parent->IsRoot() ? QStringLiteral("[Root]") : QuotedNameText(parentPath),
                           QString::fromUtf8(reason)));
        return;
    }
    if (doc->archive.InsertFolder(path.c_str()) == nullptr) return;
    // The path and the undo count right after the insertion let OnEndLabelEdit recognise the
    // rename that directly follows it.
    m_newFolder = path;
    m_newFolderSteps = doc->archive.History().UndoCount();
    Changed(path, true);
    m_tree->setFocus(Qt::OtherFocusReason);
    // The editor opens on the current item, which is the new folder only because Changed has
    // selected it.
    m_tree->edit(m_tree->selectionModel()->currentIndex());
}

void CLeftView::OnRenameFolder() {
    const varnex::FolderNode* node = SelectedNode();
    if (node == nullptr || node->IsRoot()) return;
    m_tree->setFocus(Qt::OtherFocusReason);
    m_tree->edit(m_tree->selectionModel()->currentIndex());
}

void CLeftView::OnDeleteFolder() {
    CVarnexDoc* doc = GetVarnexDoc();
    const varnex::FolderNode* node = SelectedNode();
    if (doc == nullptr || node == nullptr || node->IsRoot()) return;
    if (!ConfirmDeleteFolder(doc->archive, *node)) return;
    CWaitCursor wait;
    // Read before the removal, after which the node may be gone; the parent becomes the selection.
    const std::string parentPath = node->Parent()->Path();
    // The level's records, the records below it and all their files, in one pass.
    varnex::RemoveFolderTree(doc->archive, node->Path());
    Changed(parentPath, true);
}

// Names what stands in the way of `path`. An empty result means that no clash was found, and the
// caller then shows the engine's own reason.
QString CLeftView::ClashOf(const std::string& path) const {
    if (const varnex::FolderNode* folder = m_model->Tree().Find(path)) {
        return QStringLiteral("the folder %1 exists").arg(QuotedNameText(folder->Path()));
    }
    const CVarnexDoc* doc = GetVarnexDoc();
    if (doc == nullptr) return {};
    // A file standing at the path or at one of its levels.
    for (size_t end = 0; end != std::string::npos;) {
        // Each pass takes one level more: for "a\b" first "a", then, with `end` at npos, the whole
        // path. The npos pass still runs its body before the loop ends.
        end = path.find('\\', end + 1);
        const std::string level = path.substr(0, end);
        const size_t cut = level.rfind('\\');
        const varnex::FolderEntry* folder =
            cut == std::string::npos ? nullptr
                                     : doc->archive.FindFolder(level.substr(0, cut).c_str());
        // A level whose parent has no folder record is skipped. With a null folder FindFile would
        // look among the files of the root, where the name may belong to something else.
        if (cut != std::string::npos && folder == nullptr) continue;
        const std::string name = cut == std::string::npos ? level : level.substr(cut + 1);
        if (const varnex::FileEntry* file = doc->archive.FindFile(name.c_str(), folder)) {
            return QStringLiteral("the file %1 exists")
                .arg(QuotedNameText(
                    ChildPath(folder ? std::string(folder->Name()) : std::string(), file->Name())));
        }
    }
    return {};
}

bool CLeftView::OnEndLabelEdit(const varnex::FolderNode* node, const QString& text) {
    CVarnexDoc* doc = GetVarnexDoc();
    if (doc == nullptr || node == nullptr || node->IsRoot() || text.isEmpty()) return false;
    std::string name;
    const std::string oldPath = node->Path();
    QString refusal;
    // The chain stops at the first condition that settles the edit. The last one carries out the
    // rename itself: null means it is done, and a text says why it was refused.
    if (!NameBytes(text, &name)) {
        refusal = QStringLiteral("the name has no Windows-1252 form");
    } else if (name == node->Name()) {
        return false;  // unchanged
    } else if (const char* bad = varnex::CheckNewName(name)) {
        // One level only: a separator would move the folder below a level made on the way.
        refusal = QString::fromUtf8(bad);
    } else if (const char* reason = varnex::RenameFolderTree(doc->archive, oldPath, name)) {
        refusal = ClashOf(ChildPath(node->Parent()->Path(), name));
        if (refusal.isEmpty()) refusal = QString::fromUtf8(reason);
    }
    if (!refusal.isEmpty()) {
        RefuseLabelLater(this, QStringLiteral("ERROR: Cannot rename %1 to \"%2\": %3.")
                                   .arg(QuotedNameText(oldPath), text, refusal));
        // The model's setData passes this on to the view as a failed edit, and the item keeps its
        // old text.
        return false;
    }
    const std::string newPath = ChildPath(node->Parent()->Path(), name);
    // The first name of a folder just inserted: one undo step makes it and names it.
    varnex::EditHistory& history = doc->archive.History();
    // The stored count was taken after the insertion, so one more means that the rename is the
    // only step since. If the insertion left 5 steps, 6 joins the two; with another edit in
    // between there are 7 and the steps stay apart.
    if (oldPath == m_newFolder && history.UndoCount() == m_newFolderSteps + 1) {
        (void)history.JoinLastTwo(varnex::StepName("New Folder", 1, name, ""));
    }
    // Cleared after a successful rename, so that renaming the same folder again stays an undo step
    // of its own.
    m_newFolder.clear();
    doc->SetModifiedFlag(true);
    // The tree is remade once the label editor is closed: it still belongs to the old items.
    QMetaObject::invokeMethod(
        this, [this, newPath] { Rebuild(newPath); }, Qt::QueuedConnection);
    return true;
}

void CLeftView::OnMoveFolder() {
    CVarnexDoc* doc = GetVarnexDoc();
    const varnex::FolderNode* node = SelectedNode();
    if (doc == nullptr || node == nullptr || node->IsRoot()) return;
    CMoveDlg dlg(doc->archive, QuotedNameText(node->Path()), this);
    // The dialog opens on the present parent; confirming it unchanged makes MoveFolderTo return
    // early without an edit.
    dlg.SelectFolder(node->Parent()->Path());
    if (dlg.DoModal() != IDOK) return;
    MoveFolderTo(node->Path(), dlg.TargetPath());
}

bool CLeftView::MoveFolderTo(const std::string& path, const std::string& target) {
    CVarnexDoc* doc = GetVarnexDoc();
    if (doc == nullptr || path.empty()) return false;
    const size_t cut = path.rfind('\\');
    // "a\b\c" splits into the parent "a\b" and the level "c"; a path without a separator has the
    // root, an empty string, as its parent.
    const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
    const std::string level = cut == std::string::npos ? path : path.substr(cut + 1);
    // This counts as success but makes no edit, so the document is not marked as modified.
    if (varnex::NamesEqualFolded(parent, target)) return true;  // where it is already
    CWaitCursor wait;
    if (!varnex::MoveFolderTree(doc->archive, path, target)) {
        RefuseMove(QuotedNameText(path), target, doc->archive.LastError());
        return false;
    }
    const std::string newPath = ChildPath(target, level);
    std::string select = GetSelectedPath();
    // A selection inside the moved branch goes along with it: when "a\b" moves into "c", a
    // selected "a\b\d" becomes "c\b\d". Other selections stay.
    if (varnex::IsFolderOrBelow(select, path)) select = newPath + select.substr(path.size());
    doc->SetModifiedFlag(true);
    Rebuild(select, {path, newPath});
    if (CFrameWnd* frame = GetParentFrame()) frame->PostCommand(ID_UPDATE_STATUS);
    return true;
}

// Returns a node only for an actual drop on an allowed folder. Null means that the event is
// already settled, accepted while hovering or ignored over a refused place, and that the caller
// has nothing to do.
const varnex::FolderNode* CLeftView::DropFolder(QDropEvent* event, Qt::DropAction action,
                                                const std::string* refused) {
    event->setDropAction(action);
    // Accepted before any item is looked at, because Qt sends no move events after a refused
    // enter. The moves that follow decide folder by folder.
    if (event->type() == QEvent::DragEnter) {
        event->accept();
        return nullptr;
    }
    const varnex::FolderNode* node = m_model->NodeAt(m_tree->indexAt(event->position().toPoint()));
    // `refused` rules out a folder and its whole branch; null rules out none. Empty space below
    // the items has no node and is refused too.
    if (node == nullptr ||
        (refused != nullptr && varnex::IsFolderOrBelow(node->Path(), *refused))) {
        m_model->SetDropTarget(nullptr);
        event->ignore();
        return nullptr;
    }
    event->accept();
    const bool dropped = event->type() == QEvent::Drop;
    m_model->SetDropTarget(dropped ? nullptr : node);
    return dropped ? node : nullptr;
}

bool CLeftView::OnDropPaths(QDropEvent* event, const QStringList& paths) {
    const varnex::FolderNode* node = DropFolder(event, Qt::CopyAction, nullptr);
    if (node == nullptr) return true;
    // Into the folder dropped onto: it becomes the selected one, which the import dialog takes
    // as its target. The dialog is modal: the drag source must not wait for it to end.
    const std::string target = node->Path();
    // The target is captured as a path, since its node may be gone when the call runs;
    // SelectFolderPath then settles on the deepest level still there.
    QMetaObject::invokeMethod(
        this,
        [this, target, paths] {
            SelectFolderPath(target);
            if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) {
                frame->OnDropFiles(paths);
            }
        },
        Qt::QueuedConnection);
    return true;
}

bool CLeftView::OnDragEvent(QDropEvent* event) {
    // Null when the drag does not carry this program's own data object, as with one from another
    // process.
    const auto* data = qobject_cast<const CArchiveDragData*>(event->mimeData());
    CVarnexDoc* doc = GetVarnexDoc();
    // Files and folders from the file manager or another window are imported into the folder
    // they are dropped onto.
    if (doc != nullptr) {
        const QStringList paths = DroppedDiskPaths(event->mimeData(), &doc->archive);
        if (!paths.isEmpty()) return OnDropPaths(event, paths);
    }
    // Otherwise only this window's own entries are taken, and moved.
    if (data == nullptr || doc == nullptr || data->Source() != &doc->archive ||
        !(event->possibleActions() & Qt::MoveAction)) {
        event->ignore();
        // A refused archive drag is swallowed here, while with false any other drag goes on to the
        // tree's own handling.
        return data != nullptr;
    }
    // Not onto the dragged folder itself or a folder below it.
    const varnex::FolderNode* node =
        DropFolder(event, Qt::MoveAction, data->IsFolder() ? &data->FolderPath() : nullptr);
    if (node == nullptr) return true;
    // The move waits until the drag is over: the dragging view still works on its rows.
    const std::string target = node->Path();
    if (data->IsFolder()) {
        const std::string path = data->FolderPath();
        // Path and target are captured as copies because the drag's data does not outlast the
        // drag. With this view as context, Qt drops the call if the view is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, path, target] { MoveFolderTo(path, target); }, Qt::QueuedConnection);
    } else if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) {
        // Ids, resolved once the drag is over: what was removed by then does not move.
        const std::vector<varnex::FileId> ids = data->FileIds();
        QMetaObject::invokeMethod(
            this,
            [this, frame, ids, target] {
                // The list and the document are fetched when the call runs, since either may have
                // changed after the drop.
                CVarnexView* list = frame->GetRightPane();
                CVarnexDoc* doc = GetVarnexDoc();
                if (list == nullptr || doc == nullptr) return;
                std::vector<const varnex::FileEntry*> files;
                for (const varnex::FileId id : ids) {
                    if (const varnex::FileEntry* file = doc->archive.Resolve(id))
                        files.push_back(file);
                }
                list->MoveFilesTo(files, target);
            },
            Qt::QueuedConnection);
    }
    return true;
}
