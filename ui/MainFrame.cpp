#include "ui/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>

#include <array>

#include "app/VarnexDoc.h"
#include "framework/Resource.h"
#include "framework/View.h"
#include "framework/WaitCursor.h"
#include "ui/VarnexView.h"

namespace {

// "<n> <unit>" below 1000, else one group separator only: "1000,000 Files" for a million.
QString FormatCount(std::uint32_t value, const char* unit) {
    if (value < 1000) return QStringLiteral("%1 %2").arg(value).arg(QLatin1String(unit));
    return QStringLiteral("%1,%2 %3")
        .arg(value / 1000)
        .arg(value % 1000, 3, 10, QLatin1Char('0'))
        .arg(QLatin1String(unit));
}

constexpr auto kNoPixmap = QStyle::SP_CustomBase;

struct ToolIcon {
    int id;
    const char* themeName;
    QStyle::StandardPixmap fallback;  // kNoPixmap: none
};

struct MenuItem {
    int id;  // 0: a separator
    const char* text;
};

}  // namespace

CMainFrame::CMainFrame() {
    setMinimumSize(400, 300);
    resize(800, 560);
    OnCommand(ID_UPDATE_STATUS, [this] { OnUpdateStatus(); });
}

int CMainFrame::OnCreate(CCreateContext& context) {
    if (CFrameWnd::OnCreate(context) == -1) return -1;
    BuildMenus();
    BuildToolBar();
    static constexpr std::array<int, 4> kIndicators = {0, ID_INDICATOR_FILES, ID_INDICATOR_FOLDERS,
                                                       ID_INDICATOR_BYTES};
    CreateStatusBar(kIndicators);
    AddShortcuts();
    PostCommand(ID_UPDATE_STATUS);
    return 0;
}

bool CMainFrame::OnCreateClient(CCreateContext& context) {
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(true);
    CView* left = CreateView(context, context.m_newView);
    CView* right = left ? CreateView(context, [] { return new CVarnexView; }) : nullptr;
    if (left == nullptr || right == nullptr) {
        delete splitter;  // takes the views made so far with it
        return false;
    }
    splitter->addWidget(left);
    splitter->addWidget(right);
    left->setMinimumWidth(50);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 600});
    setCentralWidget(splitter);
    m_wndSplitter = splitter;
    return true;
}

CView* CMainFrame::GetLeftPane() const {
    return m_wndSplitter ? qobject_cast<CView*>(m_wndSplitter->widget(0)) : nullptr;
}

CView* CMainFrame::GetRightPane() const {
    return m_wndSplitter ? qobject_cast<CView*>(m_wndSplitter->widget(1)) : nullptr;
}

void CMainFrame::BuildMenus() {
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
    fill(file, {{ID_FILE_NEW, "&New"},
                {ID_FILE_OPEN, "&Open..."},
                {ID_FILE_SAVE, "&Save"},
                {ID_FILE_SAVE_AS, "Save &As..."},
                {0, nullptr}});
    // The recent entries: the framework's update handler gives them their texts.
    for (int i = 0; i < RECENT_FILE_COUNT; ++i) file->addAction(GetAction(ID_FILE_MRU_FILE1 + i));
    fill(file, {{0, nullptr}, {ID_APP_EXIT, "E&xit"}});

    QMenu* edit = AddMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    fill(edit, {{ID_EDIT_INSERT_FOLDER, "Insert Folder"},
                {ID_EDIT_RENAME_FOLDER, "Rename Folder"},
                {ID_EDIT_MOVE, "Move Folder..."},
                {ID_EDIT_DELETE_FOLDER, "Delete Folder"},
                {0, nullptr},
                {ID_EDIT_SELECT_ALL_FILES, "Select All Files"},
                {ID_EDIT_RENAME_FILE, "Rename File"},
                {ID_EDIT_DELETE_FILES, "Delete File(s)"}});

    QMenu* view = AddMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    fill(view, {{ID_VIEW_TOOLBAR, "&Toolbar"},
                {ID_VIEW_STATUS_BAR, "&Status Bar"},
                {0, nullptr},
                {ID_VIEW_SELECTED_FILE, "Selected File"}});

    QMenu* help = AddMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    fill(help, {{ID_APP_ABOUT, "&About Varnex..."}});
}

void CMainFrame::BuildToolBar() {
    m_wndToolBar = addToolBar(QStringLiteral("Toolbar"));
    m_wndToolBar->setObjectName(QStringLiteral("toolBar"));
    m_wndToolBar->setIconSize(QSize(16, 16));
    m_wndToolBar->setMinimumHeight(30);
    // The desktop theme's icons where it has them, else the style's, else the tooltip text.
    const QStyle* style = QApplication::style();
    const ToolIcon icons[] = {
        {ID_FILE_NEW, "document-new", QStyle::SP_FileIcon},
        {ID_FILE_OPEN, "document-open", QStyle::SP_DialogOpenButton},
        {ID_FILE_SAVE, "document-save", QStyle::SP_DialogSaveButton},
        {ID_EDIT_INSERT_FOLDER, "folder-new", QStyle::SP_FileDialogNewFolder},
        {ID_EDIT_RENAME_FOLDER, "edit-rename", kNoPixmap},
        {ID_EDIT_MOVE, "go-jump", kNoPixmap},
        {ID_EDIT_DELETE_FOLDER, "edit-delete", QStyle::SP_TrashIcon},
        {ID_EDIT_RENAME_FILE, "edit-rename", kNoPixmap},
        {ID_EDIT_DELETE_FILES, "edit-delete", QStyle::SP_TrashIcon},
        {ID_IMPORT, "document-import", QStyle::SP_ArrowDown},
        {ID_EXPORT, "document-export", QStyle::SP_ArrowUp},
        {ID_SETTINGS, "preferences-system", kNoPixmap},
        {ID_VIEW_LARGEICON, "view-list-icons", QStyle::SP_FileDialogContentsView},
        {ID_VIEW_SMALLICON, "view-list-compact", kNoPixmap},
        {ID_VIEW_LIST, "view-list-text", QStyle::SP_FileDialogListView},
        {ID_VIEW_DETAILS, "view-list-details", QStyle::SP_FileDialogDetailedView},
        {ID_APP_ABOUT, "help-about", QStyle::SP_MessageBoxInformation},
    };
    for (const ToolIcon& icon : icons) {
        QIcon themed = QIcon::fromTheme(QLatin1String(icon.themeName));
        if (themed.isNull() && icon.fallback != kNoPixmap)
            themed = style->standardIcon(icon.fallback);
        if (!themed.isNull()) GetAction(icon.id)->setIcon(themed);
    }
    // Button order and separators of the toolbar; buttons without an icon show their tooltip.
    static constexpr int kButtons[] = {ID_FILE_NEW,
                                       ID_FILE_OPEN,
                                       ID_FILE_SAVE,
                                       0,
                                       ID_EDIT_INSERT_FOLDER,
                                       ID_EDIT_RENAME_FOLDER,
                                       ID_EDIT_MOVE,
                                       ID_EDIT_DELETE_FOLDER,
                                       0,
                                       ID_EDIT_RENAME_FILE,
                                       ID_EDIT_DELETE_FILES,
                                       0,
                                       ID_IMPORT,
                                       ID_EXPORT,
                                       ID_SETTINGS,
                                       0,
                                       ID_VIEW_LARGEICON,
                                       ID_VIEW_SMALLICON,
                                       ID_VIEW_LIST,
                                       ID_VIEW_DETAILS,
                                       0,
                                       ID_APP_ABOUT};
    for (const int id : kButtons) {
        if (id == 0) {
            m_wndToolBar->addSeparator();
        } else {
            m_wndToolBar->addAction(GetAction(id));
        }
    }
    RegisterControlBar(ID_VIEW_TOOLBAR, m_wndToolBar);
}

void CMainFrame::AddShortcuts() {
    const std::pair<int, QKeySequence> keys[] = {
        {ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ID_NEXT_PANE, QKeySequence(Qt::Key_F6)},
        {ID_PREV_PANE, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
    };
    for (const auto& [id, key] : keys) GetAction(id)->setShortcut(key);
    // Undo, cut, copy and paste have no handler: their keys are taken and do nothing.
    const std::pair<int, QList<QKeySequence>> unhandled[] = {
        {ID_EDIT_UNDO,
         {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}},
        {ID_EDIT_CUT,
         {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {ID_EDIT_COPY,
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {ID_EDIT_PASTE,
         {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
    };
    for (const auto& [id, list] : unhandled) GetAction(id)->setShortcuts(list);
}

QString CMainFrame::FormatFiles(std::uint32_t files) {
    return FormatCount(files, "Files");
}

QString CMainFrame::FormatFolders(std::uint32_t folders) {
    return FormatCount(folders, "Folders");
}

QString CMainFrame::FormatBytes(std::uint32_t bytes) {
    if (bytes < 65536) return FormatCount(bytes, "Byte");
    return FormatCount(bytes / 1024, "KByte");
}

void CMainFrame::OnUpdateStatus() {
    CWaitCursor wait;
    const auto* doc = dynamic_cast<const CVarnexDoc*>(GetActiveDocument());
    if (doc == nullptr) return;
    const varnex::Archive& archive = doc->archive;
    std::uint32_t bytes = 0;  // wraps above 4 GiB like the 32-bit sizes it adds
    for (const varnex::FileEntry* file = archive.files; file != nullptr; file = file->next) {
        bytes += file->originalSize;
    }
    SetPaneText(1, FormatFiles(archive.fileCount));
    SetPaneText(2, FormatFolders(archive.folderCount));
    SetPaneText(3, FormatBytes(bytes));
}
