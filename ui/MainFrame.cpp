/*
 * Builds the main window and routes its commands to the two panes, the document and helper
 * objects. The constructor only registers handlers; OnCreate then adds menus, tool bar, status bar
 * and shortcuts, and OnCreateClient lays out the splitter that holds folder tree, file list and
 * preview. Menus, shortcuts and handlers meet in the command id: the action fetched for an id gets
 * its text in one place and its keys in another. Handlers look up the active document and the
 * panes when they run, because either can be absent or change between calls.
 */
#include "ui/MainFrame.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>

#include <array>

#include "app/VarnexDoc.h"
#include "framework/Resource.h"
#include "framework/WaitCursor.h"
#include "ui/FindDialog.h"
#include "ui/LeftView.h"
#include "ui/PaneSplitter.h"
#include "ui/PreviewPane.h"
#include "ui/SizeText.h"
#include "ui/StatusCounts.h"
#include "ui/ToolBar.h"
#include "ui/VarnexView.h"
#include "ui/WriteBack.h"

namespace {

// One row of a menu table. The text is UTF-8 with '&' before the mnemonic letter; it is not read
// for a separator, so null is fine there.
struct MenuItem {
    int id;  // 0: a separator
    const char* text;
};

using ViewStyle = CVarnexView::ViewStyle;

// The view-style commands and the display style each stands for.
constexpr std::array<std::pair<int, ViewStyle>, 4> kViewStyles = {{
    {ID_VIEW_SMALLICON, ViewStyle::SmallIcons},
    {ID_VIEW_LARGEICON, ViewStyle::LargeIcons},
    {ID_VIEW_LIST, ViewStyle::List},
    {ID_VIEW_DETAILS, ViewStyle::Details},
}};

// Linear search of the table above. An id that is not in it yields Details, so a caller gets a
// usable style for any number.
ViewStyle StyleOf(int id) {
    for (const auto& [command, style] : kViewStyles) {
        if (command == id) return style;
    }
    return ViewStyle::Details;
}

// Column 0 of the splitter: its width at start, and the width below which a drag hides it.
constexpr int kTreeIdealWidth = 200;
constexpr int kTreeMinimumWidth = 50;

}  // namespace

// The handlers capture `this` and run later. None of them may be called from here, since splitter,
// preview and status label do not exist until creation.
CMainFrame::CMainFrame() : m_writeBack(new CWriteBack(this)) {
    setMinimumSize(400, 300);
    resize(800, 560);
    setAcceptDrops(true);  // dropped files and directories are imported
    OnCommand(ID_UPDATE_STATUS, [this] { OnUpdateStatus(); });
    OnCommand(ID_EXPORT, [this] { OnExport(); });
    OnCommand(ID_IMPORT, [this] { OnImport(); });
    OnUpdateCommand(ID_EXPORT, [this](CCmdUI* ui) { OnUpdateExport(ui); });
    OnUpdateCommand(ID_IMPORT, [](CCmdUI* ui) { ui->Enable(true); });
    OnCommand(ID_UPDATE_FROM_FOLDER, [this] { OnUpdateFromFolder(); });
    OnUpdateCommand(ID_UPDATE_FROM_FOLDER, [](CCmdUI* ui) { ui->Enable(true); });
    OnCommand(ID_VIEW_SELECTED_FILE, [this] { m_writeBack->ViewSelected(); });
    // Viewing and Open With share one rule: both need a focused file in the list.
    OnUpdateCommand(ID_VIEW_SELECTED_FILE, [this](CCmdUI* ui) { OnUpdateViewSelectedFile(ui); });
    OnCommand(ID_EDIT_OPEN_WITH, [this] { m_writeBack->OpenWith(); });
    OnUpdateCommand(ID_EDIT_OPEN_WITH, [this](CCmdUI* ui) { OnUpdateViewSelectedFile(ui); });
    // Registered as a range, so the four style ids must lie between these two. An id inside the
    // range without a row in kViewStyles would act as Details.
    OnCommandRange(ID_VIEW_SMALLICON, ID_VIEW_DETAILS, [this](int id) { OnViewStyle(id); });
    // Also posted when an opened copy changed: other programs save while the window is active.
    OnCommand(ID_CHECK_ARCHIVE_FILE, [this] {
        // Without an archive document this step is skipped, but the opened copies below are still
        // checked.
        if (auto* doc = dynamic_cast<CVarnexDoc*>(GetActiveDocument())) doc->NoticeChangeInPlace();
        m_writeBack->CheckCopies();
    });
    OnUpdateCommandRange(ID_VIEW_SMALLICON, ID_VIEW_DETAILS,
                         [this](CCmdUI* ui) { OnUpdateViewStyles(ui); });
    OnCommand(ID_EDIT_FIND, [this] { OnFind(); });
    OnUpdateCommand(ID_EDIT_FIND, [](CCmdUI* ui) { ui->Enable(true); });
    OnCommand(ID_GO_PARENT_FOLDER, [this] {
        if (CLeftView* tree = GetLeftPane()) tree->SelectParentFolder();
    });
    OnUpdateCommand(ID_GO_PARENT_FOLDER, [this](CCmdUI* ui) {
        const CLeftView* tree = GetLeftPane();
        ui->Enable(tree != nullptr && tree->HasParentFolder());
    });
    // Reached only while the tree is the active pane: the list's own handler comes first.
    OnCommand(ID_EDIT_SELECT_ALL_FILES, [this] { OnSelectAllFiles(); });
    // Enabled by the files the list holds, not by its selection, so an empty folder greys the
    // command out.
    OnUpdateCommand(ID_EDIT_SELECT_ALL_FILES, [this](CCmdUI* ui) {
        const CVarnexView* list = GetRightPane();
        ui->Enable(list != nullptr && !list->GetAllFiles().empty());
    });
    OnCommand(ID_PROPERTIES, [this] { OnProperties(); });
    OnUpdateCommand(ID_PROPERTIES, [](CCmdUI* ui) { ui->Enable(true); });
    OnCommand(ID_TEST_ARCHIVE, [this] { OnTestArchive(); });
    OnUpdateCommand(ID_TEST_ARCHIVE, [](CCmdUI* ui) { ui->Enable(true); });
    OnCommand(ID_VIEW_PREVIEW, [this] { OnViewPreview(); });
    OnUpdateCommand(ID_VIEW_PREVIEW, [this](CCmdUI* ui) {
        // isHidden() tells whether the pane itself was hidden. isVisible() would also be false
        // while the window around it is not shown, and the check mark would be wrong then.
        ui->SetCheck(m_preview != nullptr && !m_preview->isHidden());
    });
}

// The base class goes first, and its -1 stops everything else. The status bar must exist before
// AddListStatus puts a label into it, and the list pane must exist for that label to be connected.
int CMainFrame::OnCreate(CCreateContext& context) {
    if (CFrameWnd::OnCreate(context) == -1) return -1;
    BuildMenus();
    m_wndToolBar = CreateMainToolBar(*this);
    // The order fixes the pane numbers: 0 is the message pane, and OnUpdateStatus writes files,
    // folders and bytes to panes 1, 2 and 3. Change both together.
    static constexpr std::array<int, 4> kIndicators = {0, ID_INDICATOR_FILES, ID_INDICATOR_FOLDERS,
                                                       ID_INDICATOR_BYTES};
    CreateStatusBar(kIndicators);
    AddListStatus();
    AddShortcuts();
    RestoreWindowState();
    // Posted rather than called, so the first count is taken after creation has returned.
    PostCommand(ID_UPDATE_STATUS);
    return 0;
}

// The left pane's class comes from the context, while the right one is fixed here. Failure of
// either returns false with m_wndSplitter still unset, so the pane getters keep returning null.
bool CMainFrame::OnCreateClient(CCreateContext& context) {
    auto* splitter = new CPaneSplitter(this);
    splitter->setObjectName(QStringLiteral("splitter"));
    CView* left = CreateView(context, context.m_newView);
    CView* right = left ? CreateView(context, [] { return new CVarnexView; }) : nullptr;
    if (left == nullptr || right == nullptr) {
        delete splitter;  // takes the views made so far with it
        return false;
    }
    left->setAccessibleName(QStringLiteral("Folders"));
    right->setAccessibleName(QStringLiteral("Files"));
    // The order of insertion sets the indexes that GetLeftPane (0) and GetRightPane (1) rely on.
    splitter->addWidget(left);
    splitter->addWidget(right);
    left->setMinimumWidth(kTreeMinimumWidth);
    // Factor 0 keeps the tree's width when the window grows; the extra room goes to the list and,
    // when shown, the preview.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // With the constructor's width of 800 this gives the tree 200 and the list 600. The preview is
    // not in the splitter yet and gets no share here.
    splitter->setSizes({kTreeIdealWidth, width() - kTreeIdealWidth});
    // A QSplitter also adopts widgets created as its children, so the preview must be made after
    // both views are added, or it would take one of their indexes.
    m_preview = new CPreviewPane(splitter);
    m_preview->Watch(static_cast<CVarnexView*>(right));
    // Hidden explicitly before it is added, so the splitter does not show it along with itself and
    // the Preview command starts unchecked.
    m_preview->hide();
    splitter->addWidget(m_preview);
    splitter->setStretchFactor(2, 1);
    setCentralWidget(splitter);
    m_wndSplitter = splitter;
    return true;
}

// Null before the splitter is set, and also when the first pane is of another class, so callers
// must test the result.
CLeftView* CMainFrame::GetLeftPane() const {
    return m_wndSplitter ? qobject_cast<CLeftView*>(m_wndSplitter->widget(0)) : nullptr;
}

CVarnexView* CMainFrame::GetRightPane() const {
    return m_wndSplitter ? qobject_cast<CVarnexView*>(m_wndSplitter->widget(1)) : nullptr;
}

void CMainFrame::BuildMenus() {
    // Appends the rows in order and names each command's action on the way. Separators leave the
    // loop body before the text is touched.
    const auto fill = [this](QMenu* menu, std::initializer_list<MenuItem> items) {
        for (const MenuItem& item : items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = GetAction(item.id);
            action->setText(QString::fromUtf8(item.text));
            menu->addAction(action);
        }
    };
    QMenu* file = AddMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    // Ends with a separator because the recent entries follow directly. They are added by a loop,
    // as their ids are consecutive from ID_FILE_MRU_FILE1.
    fill(file, {{ID_FILE_NEW, "&New"},
                {ID_FILE_OPEN, "&Open..."},
                {ID_FILE_SAVE, "&Save"},
                {ID_FILE_SAVE_AS, "Save &As..."},
                {0, nullptr},
                {ID_IMPORT, "&Import..."},
                {ID_EXPORT, "&Export..."},
                {ID_UPDATE_FROM_FOLDER, "&Update from Folder..."},
                {0, nullptr},
                {ID_TEST_ARCHIVE, "&Test Archive"},
                {ID_PROPERTIES, "P&roperties"},
                {0, nullptr}});
    // The recent entries: the framework's update handler gives them their texts.
    for (int i = 0; i < RECENT_FILE_COUNT; ++i) file->addAction(GetAction(ID_FILE_MRU_FILE1 + i));
    // The leading separator sets Exit apart from the recent entries. QMenu collapses neighbouring
    // separators by default, so no double line appears if all of those entries are hidden.
    fill(file, {{0, nullptr}, {ID_APP_EXIT, "E&xit"}});

    QMenu* edit = AddMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    fill(edit, {{ID_EDIT_UNDO, "&Undo"},
                {ID_EDIT_REDO, "&Redo"},
                {0, nullptr},
                {ID_EDIT_FIND, "&Find in Archive..."},
                {0, nullptr},
                {ID_EDIT_INSERT_FOLDER, "Insert Folder"},
                {ID_EDIT_RENAME_FOLDER, "Rename Folder"},
                {ID_EDIT_MOVE, "Move Folder..."},
                {ID_EDIT_DELETE_FOLDER, "Delete Folder"},
                {0, nullptr},
                {ID_EDIT_SELECT_ALL_FILES, "Select All Files"},
                {ID_EDIT_OPEN_WITH, "Open &With..."},
                {ID_EDIT_RENAME_FILE, "Rename File"},
                {ID_EDIT_DELETE_FILES, "Delete File(s)"},
                {0, nullptr},
                {ID_SETTINGS, "Se&ttings..."}});

    QMenu* view = AddMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    fill(view, {{ID_VIEW_TOOLBAR, "&Toolbar"},
                {ID_VIEW_STATUS_BAR, "&Status Bar"},
                {0, nullptr},
                {ID_VIEW_LARGEICON, "Lar&ge Icons"},
                {ID_VIEW_SMALLICON, "S&mall Icons"},
                {ID_VIEW_LIST, "&List"},
                {ID_VIEW_DETAILS, "&Details"},
                {0, nullptr},
                {ID_GO_PARENT_FOLDER, "&Parent Folder"},
                {ID_VIEW_SELECTED_FILE, "Selected File"},
                {ID_VIEW_PREVIEW, "&Preview"}});

    QMenu* help = AddMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    fill(help, {{ID_APP_ABOUT, "&About Varnex..."}});
}

void CMainFrame::AddShortcuts() {
    const std::pair<int, QKeySequence> keys[] = {
        {ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ID_IMPORT, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {ID_EXPORT, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {ID_EDIT_FIND, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {ID_EDIT_SELECT_ALL_FILES, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {ID_NEXT_PANE, QKeySequence(Qt::Key_F6)},
        {ID_PREV_PANE, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
        {ID_VIEW_PREVIEW, QKeySequence(Qt::Key_F3)},
        {ID_PROPERTIES, QKeySequence(Qt::ALT | Qt::Key_Return)},
        // The folder and the file commands share their keys: only the active pane's commands
        // are enabled, and a disabled action's shortcut is dead, so the active pane decides.
        {ID_EDIT_RENAME_FOLDER, QKeySequence(Qt::Key_F2)},
        {ID_EDIT_RENAME_FILE, QKeySequence(Qt::Key_F2)},
        {ID_EDIT_DELETE_FOLDER, QKeySequence(Qt::Key_Delete)},
        {ID_EDIT_DELETE_FILES, QKeySequence(Qt::Key_Delete)},
    };
    // If two enabled actions held the same key, Qt would treat it as ambiguous and trigger
    // neither. The update handlers must therefore never enable both commands of a shared key at
    // once.
    for (const auto& [id, key] : keys) GetAction(id)->setShortcut(key);
    // setShortcuts replaces the whole list, so both keys go into one call. The first is the
    // primary one, which the menu displays.
    GetAction(ID_GO_PARENT_FOLDER)
        ->setShortcuts({QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)});
    GetAction(ID_EDIT_UNDO)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    GetAction(ID_EDIT_REDO)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Cut, copy and paste have no handler: their keys are taken and do nothing.
    const std::pair<int, QList<QKeySequence>> unhandled[] = {
        {ID_EDIT_CUT,
         {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {ID_EDIT_COPY,
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {ID_EDIT_PASTE,
         {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
    };
    for (const auto& [id, list] : unhandled) GetAction(id)->setShortcuts(list);
}

// Recounts the whole archive on each call, hence the wait cursor. Without an archive document the
// panes keep their last texts.
void CMainFrame::OnUpdateStatus() {
    CWaitCursor wait;
    const auto* doc = dynamic_cast<const CVarnexDoc*>(GetActiveDocument());
    if (doc == nullptr) return;
    const ArchiveCounts counts = CountArchive(doc->archive);
    SetPaneText(1, FormatFiles(counts.files));
    SetPaneText(2, FormatFolders(counts.folders));
    SetPaneText(3, FormatBytes(counts.bytes));
    // The label is found by an object name built from its id. If no label has that name, only the
    // tooltip is left out; the pane texts are set by index above.
    const QString bytesPane = QStringLiteral("indicator%1").arg(ID_INDICATOR_BYTES);
    if (auto* pane = statusBar()->findChild<QLabel*>(bytesPane)) {
        pane->setToolTip(ByteCountText(counts.bytes));  // the exact count behind the rounded one
    }
}

void CMainFrame::OnUpdateViewSelectedFile(CCmdUI* ui) {
    const CVarnexView* list = GetRightPane();
    ui->Enable(list != nullptr && list->GetFocusedFile() != nullptr);
}

// The question about opened copies comes first, and a refusal there keeps the window open with
// nothing saved. If the base class refuses afterwards, the window state has already been saved.
bool CMainFrame::OnClose() {
    if (!m_writeBack->ConfirmClose()) return false;
    // Saved before the base class asks about the document: afterwards the window is hidden.
    SaveWindowState();
    return CFrameWnd::OnClose();
}

bool CMainFrame::event(QEvent* event) {
    // Posted, so that the question waits until the activation is over (and any modal window).
    if (event->type() == QEvent::WindowActivate) PostCommand(ID_CHECK_ARCHIVE_FILE);
    return CFrameWnd::event(event);
}

// Runs for each id of the range and compares that id's style with the list's. In List style,
// ID_VIEW_LIST gets the radio mark and the other three lose it.
void CMainFrame::OnUpdateViewStyles(CCmdUI* ui) {
    const CVarnexView* list = GetRightPane();
    ui->Enable(list != nullptr);
    ui->SetRadio(list != nullptr && list->GetViewStyle() == StyleOf(ui->m_nID));
}

void CMainFrame::OnViewStyle(int id) {
    if (CVarnexView* list = GetRightPane()) list->SetViewStyle(StyleOf(id));
}

void CMainFrame::AddListStatus() {
    m_listStatus = new QLabel(statusBar());
    m_listStatus->setObjectName(QStringLiteral("listStatus"));
    m_listStatus->setAccessibleName(QStringLiteral("Selection"));
    // Before the archive's counts (index 1: after the message pane, the one normal widget):
    // what is said about the folder, then about the archive.
    statusBar()->insertPermanentWidget(1, m_listStatus);
    // The label is the connection's context object, so the connection ends with whichever of list
    // and label is destroyed first. The label stays empty until the list first reports a change.
    if (CVarnexView* list = GetRightPane()) {
        connect(list, &CVarnexView::StatusChanged, m_listStatus,
                [this, list] { m_listStatus->setText(list->StatusText()); });
    }
}

QString CMainFrame::GetListStatusText() const {
    return m_listStatus != nullptr ? m_listStatus->text() : QString();
}

void CMainFrame::OnSelectAllFiles() {
    CVarnexView* list = GetRightPane();
    if (list == nullptr) return;
    // The files take the focus, so the keys that follow (Delete) act on them.
    SetActiveView(list, true);
    list->SelectAllFiles();
}

// Null until Find has been used once.
CFindDialog* CMainFrame::GetFindDialog() const {
    return m_findDialog;
}

// The dialog is made on first use and kept, so later calls bring the same one back with its last
// pattern.
void CMainFrame::OnFind() {
    if (m_findDialog == nullptr) {
        m_findDialog = new CFindDialog(
            this,
            [this]() -> const varnex::Archive* {
                // Looked up at every call instead of captured once, because the dialog outlives a
                // single search and the active document may have changed. Null tells it that there
                // is no archive.
                const auto* doc = dynamic_cast<const CVarnexDoc*>(GetActiveDocument());
                return doc != nullptr ? &doc->archive : nullptr;
            },
            [this](const varnex::FileSearchEntry& entry,
                   const varnex::FileSearchSnapshot& snapshot) {
                return ShowFoundFile(entry, snapshot);
            });
    }
    // The dialog may already be open behind another window, where show() alone would change
    // nothing; raising and activating bring it forward.
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
    m_findDialog->Refresh();
    m_findDialog->PatternField()->setFocus(Qt::OtherFocusReason);
    // With the old pattern selected, typing replaces it at once.
    m_findDialog->PatternField()->selectAll();
}

// Shows a search result in the panes, or returns false when the result is out of date. All checks
// come before the selection is touched, so a stale result leaves the tree and list as they were.
bool CMainFrame::ShowFoundFile(const varnex::FileSearchEntry& entry,
                               const varnex::FileSearchSnapshot& snapshot) {
    const auto* doc = dynamic_cast<const CVarnexDoc*>(GetActiveDocument());
    CLeftView* tree = GetLeftPane();
    CVarnexView* list = GetRightPane();
    if (doc == nullptr || tree == nullptr || list == nullptr) return false;
    // The record may have been removed or renamed since the snapshot: it counts only while it is
    // in the archive under the same name and folder.
    const varnex::FileEntry* file = doc->archive.Resolve(entry.file);
    if (file == nullptr || file->Name() != entry.name) {
        return false;
    }
    // entry.folder is an index into this snapshot's folder list, so the entry must come from the
    // same snapshot.
    const std::string& folder = snapshot.folders[entry.folder];
    // A file in the root has no folder object and counts as an empty path. A file moved from "a\b"
    // to "a" fails the comparison, although its record and name still match.
    const std::string_view now =
        file->Folder() != nullptr ? file->Folder()->Name() : std::string_view();
    if (now != folder) return false;
    // The folder must be selected first: the list shows the files of the selected folder, and
    // ShowFile then looks for the file there.
    tree->SelectFolderPath(folder);
    return list->ShowFile(file);
}
